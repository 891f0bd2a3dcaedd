#pragma once

#include "skin/SkinRect.h"

namespace zelvane {

// The game window's first place and size on a screen: at most 1300 x 820,
// centred horizontally and in the screen less 37 pixels of taskbar vertically.
struct GameGeometry {
    int x, y, width, height;
};
GameGeometry InitialGameGeometry(int screen_width, int screen_height);

inline constexpr int kGameMinWidth = 1050;
inline constexpr int kGameMinHeight = 700;

// The smallest size the game window takes in a work area: 1050 x 700, or the
// work area's size where that is smaller, so that a small screen still holds
// the window whole. An empty work area (no screen known) gives 1050 x 700.
struct GameSize {
    int width, height;
    bool operator==(const GameSize&) const = default;
};
GameSize GameMinimumSize(const GameGeometry& workArea);

// The place `g` asks for, inside `workArea`: no larger than the work area and
// no smaller than the smallest size there, moved no further than it must be,
// so that no panel covers any of it. An empty work area leaves `g` as it is.
GameGeometry FitIntoWorkArea(const GameGeometry& g, const GameGeometry& workArea);
inline constexpr int kTitleBarHeight = 40;
inline constexpr int kFrameWidth = 3;

// Where the game view lies in a client area of width x height.
SkinRect GameViewRect(int width, int height);

// The sizes of the title-bar pictures the layout reads.
struct TitleBarImageSizes {
    int pay_w = 75, pay_h = 44;
    int server_w = 65, server_h = 44;
    int clean_w = 75;
    int boss_w = 65;
    int min_w = 75, min_h = 25;
    int max_w = 75;
    int close_w = 75;
};

// Every rectangle of the title bar for a window W pixels wide.
struct TitleBarLayout {
    SkinRect close, min, max, server, clean, boss, pay, bind, service, caption;
};

// Lays the buttons out from the right edge; the caption's right edge sits five
// pixels left of the leftmost element. The bind button comes with
// `bind_shown`. The game window passes `service_shown` false: customer service
// places its own button over this layout, since that button keeps its place
// when the bind button goes; `service_shown` gives the place it would have
// beside a bind button laid out at the same time.
TitleBarLayout LayoutTitleBar(int width, const TitleBarImageSizes& sizes, bool bind_shown,
                              bool service_shown);

// Where a pop-up asked for at `place` lies in a window of width x height so
// that all of it can be reached: below the title bar and inside the frame,
// moved no further than it must be. It keeps its size where that fits and is
// cut to the room there is where it does not, from its top left, so that its
// close button and its strip stay in reach.
SkinRect FitPopupPlace(const SkinRect& place, int width, int height);

// The resize regions of the frame: the outer 3 pixels (4 at the top).
enum class FrameHit {
    kNone,
    kLeft,
    kRight,
    kTop,
    kTopLeft,
    kTopRight,
    kBottom,
    kBottomLeft,
    kBottomRight,
};
FrameHit FrameHitTest(int width, int height, int x, int y);

}  // namespace zelvane
