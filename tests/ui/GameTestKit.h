#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "game/CVavorGame.h"
#include "platform/Screen.h"

namespace zelvane {

std::ostream& operator<<(std::ostream& out, const ScreenRect& r);
std::ostream& operator<<(std::ostream& out, const std::optional<ScreenRect>& r);

namespace testing {

// A game-window maker for the launcher: the real game window, with `web` as
// its web session.
inline auto RealGameWindows(IWebSession& web) {
    return [&web](IGameHost& launcher, const GameInfo& game) -> std::unique_ptr<IGameWindow> {
        return std::make_unique<CVavorGame>(launcher, game, web, nullptr);
    };
}

// What the game window tests share: the real host's processes, where the
// frame keeps the view, and the player's hand on the title bar.

// A program folder of the test's own, `name` under `parent` (by default with a
// blank in its name, as installs often have): the game view host copied from
// `host` and `static_ini` beside it. Returns the folder.
std::string MakeProgramFolder(const std::string& parent, const std::string& host,
                              const std::string& static_ini,
                              const std::string& name = "Zelvane Game");

// A window of another program: a connection of its own, so that the manager
// counts it as another client and the toolkit here never hears of the
// player's clicks in it, as with any other program on the desktop. At
// `place` where one is given (as the program's own wish), else where the
// manager puts it.
class OtherProgram {
public:
    explicit OtherProgram(std::optional<ScreenRect> place = std::nullopt);
    ~OtherProgram();
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    unsigned long xid() const { return m_window; }
    // The X focus is on it.
    bool focused() const;

private:
    struct _XDisplay* m_dpy;
    unsigned long m_window = 0;
};

// The hosts started from this folder that are running.
std::vector<pid_t> HostPidsFrom(const std::string& folder);
int HostsRunningFrom(const std::string& folder);

// Where the game view belongs inside a game window that is at `frame`.
ScreenRect ViewRectIn(const ScreenRect& frame);

// The screen's pixels in a rectangle, row by row, as 0xRRGGBB.
std::vector<uint32_t> ScreenArea(const ScreenRect& r);

// The smallest size the window asks a window manager to keep it at, also
// when the manager restores it by itself; (0, 0) when it asks for none.
std::pair<int, int> XMinimumSize(Gtk::Window& window);

// The skin's pictures of the maximise and the restore button.
inline constexpr int kMaxPicture = 150;
inline constexpr int kRestorePicture = 157;
// Whether the maximise/restore button on the screen shows the picture `png`
// (a strip of three cells side by side) in its current frame: every opaque
// pixel of the cell is on the screen as it is in the picture.
bool MaxButtonShows(CVavorGame& game, int png);

// The game page, in `colour` where it shows inside the frame, is on screen
// with the host's plug embedded.
bool WaitForGamePage(CVavorGame& game, uint32_t colour);

// Whether `place` of the game window at `frame` shows `colour` to its edges
// (the pages' controls sit at their top left) and `outside` just past its
// left, right and bottom edges: a pop-up seen above the game page.
bool ShowsAt(const ScreenRect& frame, const SkinRect& place, uint32_t colour, uint32_t outside);

// A click inside `r` of the game window: the pointer moves there first, so
// the button under it is hot even when the pointer already was at the spot.
void ClickIn(CVavorGame& game, const SkinRect& r);

// A drag with the first button, each step handled before the next is sent, as
// a player's hand is slower than the program. False when the window never
// saw a step.
bool XDrag(Gtk::Window& window, int fx, int fy, int tx, int ty);

// A double click at a screen point, each press handled before the button
// comes up again, as with a hand.
bool XDoubleClick(Gtk::Window& window, int x, int y);

}  // namespace testing
}  // namespace zelvane
