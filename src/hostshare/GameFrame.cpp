/*
 * Pure geometry for the game window, with no shared state: the first place on a screen, the
 * minimum size and fitting into a work area, the game-view and pop-up rectangles, the title-bar
 * layout and the frame's resize hit-test. FitIntoWorkArea builds on GameMinimumSize, and
 * FitPopupPlace builds on GameViewRect.
 */
#include "hostshare/GameFrame.h"

#include <algorithm>

namespace zelvane {

GameGeometry InitialGameGeometry(int screen_width, int screen_height) {
    GameGeometry g{};
    // On a 1920 x 1080 screen this gives 1300 x 820 at (310, 111), since cy is 1043. On a 1280 x
    // 768 screen it gives 1280 x 688 at (0, 21).
    g.height = screen_height < 820 ? screen_height - 80 : 820;
    g.width = screen_width < 1300 ? screen_width : 1300;
    const int cy = screen_height - 37;
    g.x = (screen_width - g.width) / 2;
    g.y = (cy - g.height) / 2;
    return g;
}

GameSize GameMinimumSize(const GameGeometry& workArea) {
    if (workArea.width <= 0 || workArea.height <= 0) return {kGameMinWidth, kGameMinHeight};
    return {std::min(kGameMinWidth, workArea.width), std::min(kGameMinHeight, workArea.height)};
}

GameGeometry FitIntoWorkArea(const GameGeometry& g, const GameGeometry& workArea) {
    const GameGeometry& a = workArea;
    if (a.width <= 0 || a.height <= 0) return g;
    const GameSize least = GameMinimumSize(a);
    GameGeometry out{};
    // std::clamp needs low <= high. GameMinimumSize caps the least size at the area's size, so
    // that holds. An area of 1280 x 720 at (0, 0) turns 1300 x 820 at (100, 50) into 1280 x 720 at
    // (0, 0).
    out.width = std::clamp(g.width, least.width, a.width);
    out.height = std::clamp(g.height, least.height, a.height);
    out.x = std::clamp(g.x, a.x, a.x + a.width - out.width);
    out.y = std::clamp(g.y, a.y, a.y + a.height - out.height);
    return out;
}

SkinRect FitPopupPlace(const SkinRect& place, int width, int height) {
    const SkinRect room = GameViewRect(width, height);
    const auto fit = [](int start, int size, int low, int high, int& out_start, int& out_size) {
        // The size is cut to the room and never goes below 0. max(high - size, low) keeps the
        // clamp range valid when the room is empty. In an 800 x 600 window the room's x runs from
        // 3 to 797, and a place at x 700 that is 200 wide moves to x 597.
        out_size = std::min(size, std::max(high - low, 0));
        out_start = std::clamp(start, low, std::max(high - out_size, low));
    };
    int x = 0, y = 0, w = 0, h = 0;
    fit(place.left, place.width(), room.left, room.right, x, w);
    fit(place.top, place.height(), room.top, room.bottom, y, h);
    return {x, y, x + w, y + h};
}

SkinRect GameViewRect(int width, int height) {
    // The view sits inside the 3-pixel frame at the left, right and bottom, and under the 40-pixel
    // title bar.
    return {kFrameWidth, kTitleBarHeight, width - kFrameWidth, height - kFrameWidth};
}

TitleBarLayout LayoutTitleBar(int w, const TitleBarImageSizes& s, bool bind_shown,
                              bool service_shown) {
    TitleBarLayout l;
    // With the default sizes and w 1300: pay spans 909..984, server 989..1054, clean 1059..1134,
    // boss 1139..1204, min 1212..1237, max 1240..1265 and close 1268..1293. Pay and server use
    // half their picture height; min, max and close use a third of their picture width.
    l.pay = {w - 391, 9, w - 391 + s.pay_w, 9 + s.pay_h / 2};
    l.server = {l.pay.right + 5, 9, l.pay.right + 5 + s.server_w, 9 + s.server_h / 2};
    l.clean = {l.server.right + 5, 9, l.server.right + 5 + s.clean_w, l.server.bottom};
    l.boss = {l.clean.right + 5, 9, l.clean.right + 5 + s.boss_w, l.server.bottom};
    l.min = {l.boss.right + 8, 7, l.boss.right + 8 + s.min_w / 3, 7 + s.min_h};
    l.max = {l.min.right + 3, 7, l.min.right + 3 + s.max_w / 3, l.min.bottom};
    l.close = {l.max.right + 3, 7, l.max.right + 3 + s.close_w / 3, l.min.bottom};
    int caption_right = l.pay.left - 5;
    if (bind_shown) {
        l.bind = {w - 532, 9, w - 396, 31};
        caption_right = l.bind.left - 5;
    }
    if (service_shown) {
        // Each shown element moves the caption's right edge further left, and the last one set
        // wins.
        const int left = bind_shown ? w - 612 : w - 471;
        l.service = {left, 9, left + 75, 31};
        caption_right = left - 5;
    }
    l.caption = {0, 0, caption_right, kTitleBarHeight};
    return l;
}

FrameHit FrameHitTest(int r, int b, int x, int y) {
    struct Region {
        SkinRect rect;
        FrameHit hit;
    };
    // `r` and `b` are the width and height. The edge rectangles overlap the corner ones, so
    // corners are listed first, because the first rectangle that contains the point decides.
    const Region regions[] = {
        {{-3, b - 3, 3, b + 2}, FrameHit::kBottomLeft},
        {{-3, -3, 3, 3}, FrameHit::kTopLeft},
        {{r - 3, -3, r + 2, 3}, FrameHit::kTopRight},
        {{r - 3, b - 3, r + 2, b + 2}, FrameHit::kBottomRight},
        {{-3, -3, 3, b}, FrameHit::kLeft},
        {{-3, -3, r, 4}, FrameHit::kTop},
        {{-3, b - 3, r, b}, FrameHit::kBottom},
        {{r - 3, -3, r, b}, FrameHit::kRight},
    };
    for (const Region& region : regions) {
        if (region.rect.Contains(x, y)) return region.hit;
    }
    return FrameHit::kNone;
}

}  // namespace zelvane
