#pragma once

namespace zelvane {

// A rectangle in window pixels, right and bottom exclusive, as the skins'
// layout tables give them.
struct SkinRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    constexpr int width() const { return right - left; }
    constexpr int height() const { return bottom - top; }
    constexpr bool empty() const { return right <= left || bottom <= top; }

    // left <= x < right and top <= y < bottom; a rectangle with no width or no
    // height is never hit.
    constexpr bool Contains(int x, int y) const {
        return !empty() && x >= left && x < right && y >= top && y < bottom;
    }

    friend constexpr bool operator==(const SkinRect&, const SkinRect&) = default;
};

}  // namespace zelvane
