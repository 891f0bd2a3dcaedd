/*
 * Turns a cairo ARGB32 surface into the bus's pixmap. Each native-endian pixel word is read whole,
 * its alpha written first, and the three colour channels divided back out of the premultiplied
 * form, giving A, R, G, B bytes in that order.
 */
#include "tray/TrayPixmap.h"

#include <cstring>

namespace zelvane {
namespace {

uint8_t Unpremultiply(uint32_t channel, uint32_t alpha) {
    if (alpha == 0) return 0;
    // Rounds to nearest: channel 64 at alpha 128 gives (16320 + 64) / 128 = 128. Only a channel
    // above its own alpha can exceed 255, hence the clamp.
    const uint32_t value = (channel * 255 + alpha / 2) / alpha;
    return static_cast<uint8_t>(value > 255 ? 255 : value);
}

}  // namespace

TrayPixmap TrayPixmapFromCairo(const unsigned char* data, int width, int height, int stride) {
    TrayPixmap out;
    // Hosts refuse or misdraw absurd sizes; no real icon comes near this.
    constexpr int kMaxSide = 1024;
    if (!data || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return out;
    if (stride < width * 4) return out;
    out.width = width;
    out.height = height;
    out.argb.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    uint8_t* dst = out.argb.data();
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = data + static_cast<size_t>(y) * static_cast<size_t>(stride);
        for (int x = 0; x < width; ++x) {
            uint32_t pixel;
            // memcpy reads the word without relying on the row's alignment, and the shifts below
            // pick channels by value, so byte order of the host does not matter.
            std::memcpy(&pixel, row + static_cast<size_t>(x) * 4, sizeof pixel);
            const uint32_t a = pixel >> 24;
            *dst++ = static_cast<uint8_t>(a);
            *dst++ = Unpremultiply((pixel >> 16) & 0xFF, a);
            *dst++ = Unpremultiply((pixel >> 8) & 0xFF, a);
            *dst++ = Unpremultiply(pixel & 0xFF, a);
        }
    }
    return out;
}

}  // namespace zelvane
