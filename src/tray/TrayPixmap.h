#pragma once

#include <cstdint>
#include <vector>

namespace zelvane {

// One picture of the notification icon as the session bus carries it: 32-bit
// ARGB pixels, each in network byte order (A, R, G, B), not premultiplied.
struct TrayPixmap {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> argb;
};

// Converts a cairo ARGB32 image (native-endian words, premultiplied alpha) to
// the bus's form. Bad dimensions or a stride too small for the width give an
// empty pixmap, which is left out of the icon.
TrayPixmap TrayPixmapFromCairo(const unsigned char* data, int width, int height, int stride);

}  // namespace zelvane
