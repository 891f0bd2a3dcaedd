#pragma once

namespace zelvane {

struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const ScreenRect&) const = default;
};

// The primary monitor's geometry (the first monitor when none is marked
// primary), in screen pixels.
ScreenRect PrimaryMonitor();
// The primary monitor's work area: the part that panels do not cover.
ScreenRect PrimaryWorkArea();

}  // namespace zelvane
