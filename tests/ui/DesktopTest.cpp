#include "common/TestServers.h"  // before any X11 header, whose macros clash with it

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/eventbox.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "GameTestKit.h"
#include "LauncherDoubles.h"
#include "LauncherPeer.h"
#include "UiTest.h"
#include "app/CMainWnd.h"
#include "bosskey/X11Hotkey.h"
#include "common/TempDir.h"
#include "game/CVavorGame.h"
#include "platform/Screen.h"

// X11 last: its macros clash with the toolkit's and the test framework's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>

// The launcher and the game window under a real desktop's window manager
// (tests/run-test.sh --wm): mutter, which maximises a window by itself and
// has no notification area, or Openbox with tint2, a panel with a tray.
// What these tests check is what a window manager changes: maximise and
// restore, the work area, edges at a panel, the boss key, the tray.

namespace zelvane {
namespace {

using namespace zelvane::testing;

std::string Desktop() {
    const char* wm = std::getenv("ZELVANE_TEST_WM");
    return wm ? wm : "";
}

// Whether the manager has put the window in one of its states.
bool XHasState(Gtk::Window& window, const char* state) {
    if (!window.get_window()) return false;
    Display* dpy = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    const Window xid = gdk_x11_window_get_xid(window.get_window()->gobj());
    if (XGetWindowProperty(dpy, xid, XInternAtom(dpy, "_NET_WM_STATE", False), 0, 64, False,
                           XA_ATOM, &type, &format, &count, &after, &data) == Success &&
        data) {
        const Atom wanted = XInternAtom(dpy, state, False);
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i) found = found || atoms[i] == wanted;
        XFree(data);
    }
    return found;
}

// Whether the window is off screen and the manager is done with it: no
// longer in its list of windows, and the keyboard focus somewhere again. On
// its way there the focus can pass through None, where X throws every key
// away, the boss key's grab too; a hand is never that quick, a test is.
bool GoneFromDesktop(Gtk::Window& window) {
    if (!window.get_window()) return true;
    Display* dpy = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    const Window xid = gdk_x11_window_get_xid(window.get_window()->gobj());
    return PumpUntil([&] {
        if (XRect(window)) return false;
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        bool listed = false;
        if (XGetWindowProperty(dpy, DefaultRootWindow(dpy),
                               XInternAtom(dpy, "_NET_CLIENT_LIST", False), 0, 1024, False,
                               XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
            data) {
            const auto* windows = reinterpret_cast<const Window*>(data);
            for (unsigned long i = 0; i < count; ++i) listed = listed || windows[i] == xid;
            XFree(data);
        }
        Window focus = None;
        int revert = 0;
        XGetInputFocus(dpy, &focus, &revert);
        return !listed && focus != None;
    });
}

// The owner of the notification area's selection; None where there is none.
Window TrayOwner() {
    Display* dpy = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(dpy));
    return XGetSelectionOwner(dpy, XInternAtom(dpy, selection.c_str(), False));
}

// The tint2 of this test's display: other displays on the machine may run
// panels of their own. 0 when there is none.
pid_t PanelOfThisDisplay() {
    const std::string display = std::string("DISPLAY=") + std::getenv("DISPLAY");
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream comm(entry.path() / "comm");
        std::string command;
        if (!std::getline(comm, command) || command != "tint2") continue;
        std::ifstream environ(entry.path() / "environ");
        for (std::string variable; std::getline(environ, variable, '\0');) {
            if (variable == display) return static_cast<pid_t>(std::stoi(name));
        }
    }
    return 0;
}

// For one test, the key's grab sees only the presses in the program's own
// windows, as under XWayland: the key alone is no way back.
class FocusOnlyGrab {
public:
    FocusOnlyGrab() { X11Hotkey::SetOnlyWhileFocusedForTesting(true); }
    ~FocusOnlyGrab() { X11Hotkey::SetOnlyWhileFocusedForTesting(std::nullopt); }
};

// The windows a root-window property lists, in its order.
std::vector<Window> RootWindows(const char* property) {
    Display* dpy = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<Window> windows;
    if (XGetWindowProperty(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, property, False), 0, 1024,
                           False, XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        data) {
        const auto* list = reinterpret_cast<const Window*>(data);
        windows.assign(list, list + count);
        XFree(data);
    }
    return windows;
}

// The window the manager has focused. xfwm4 writes a second, empty entry.
Window ActiveWindow() {
    const std::vector<Window> active = RootWindows("_NET_ACTIVE_WINDOW");
    return active.empty() ? None : active[0];
}

Window Xid(Gtk::Window& window) {
    return window.get_window() ? gdk_x11_window_get_xid(window.get_window()->gobj()) : None;
}

// Whether the manager has `front` focused and stacked above `behind`.
bool FocusedInFrontOf(Window front, Window behind) {
    const std::vector<Window> stack = RootWindows("_NET_CLIENT_LIST_STACKING");
    const auto at = [&](Window w) { return std::find(stack.begin(), stack.end(), w); };
    return ActiveWindow() == front && at(front) != stack.end() && at(behind) != stack.end() &&
           at(behind) < at(front);
}

// The active window and the stacking order, from the bottom, for a failure's
// message.
std::string Windows(Window other, Window game) {
    std::string text =
        "other " + std::to_string(other) + ", game " + std::to_string(game) + ", active";
    for (Window w : RootWindows("_NET_ACTIVE_WINDOW")) text += " " + std::to_string(w);
    text += ", stacking";
    for (Window w : RootWindows("_NET_CLIENT_LIST_STACKING")) text += " " + std::to_string(w);
    return text;
}

// A pop-up whose page the test says is there: the placement is what a window
// manager can break, not the page.
class ColourPopup : public IWebPopup {
public:
    explicit ColourPopup(const WebPopupOptions& options) : m_shown(options.on_shown) {
        m_box.set_size_request(options.width, options.height);
        m_box.set_no_show_all(true);
        m_box.override_background_color(Gdk::RGBA("#2e8b57"));
    }
    Gtk::Widget& widget() override { return m_box; }
    void SetHidden(bool) override {}
    void Show() override {
        m_box.show();
        if (m_shown) m_shown();
    }

private:
    Gtk::EventBox m_box;
    std::function<void()> m_shown;
};

class DesktopWindows : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(Desktop().empty()) << "run under tests/run-test.sh --wm";
        server.server().Get("/play/", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html><body style='margin:0;background:#123456'></body></html>",
                            "text/html");
        });
        server.Start();
        folder = MakeProgramFolder(
            dir.path(), ZELVANE_TROBELIX,
            "[qzta]\nstart=1\n[hosts]\nportal=" + server.Host() + "\npay=pay.test:81\n");
    }

    void TearDown() override {
        launcher.reset();
        EXPECT_TRUE(PumpUntil([&] { return HostsRunningFrom(folder) == 0; }, 30000));
    }

    CMainWnd& Launch() {
        CMainWnd::Options options;
        options.module_dir = folder + "/";
        options.peers = FakePeers(log);
        web.make_popup = [](const WebPopupOptions& popup) {
            return std::make_unique<ColourPopup>(popup);
        };
        options.peers.make_game = RealGameWindows(web);
        launcher = std::make_unique<CMainWnd>(std::move(options));
        launcher->show();
        EXPECT_TRUE(PumpUntil([&] { return XRect(*launcher).has_value(); }));
        return *launcher;
    }

    CVavorGame& Open(bool maximize = false, int promo = 1) {
        if (!launcher) Launch();
        launcher->SetGameMaximized(maximize);
        promo == 1 ? launcher->AccountBound() : launcher->AccountNotBound();
        launcher->SetPayUrl(server.Url("/pay/"));
        launcher->OpenGame({.address = server.Url("/play/"), .server_name = "星辉一区"});
        auto* game = static_cast<CVavorGame*>(LauncherPeer::game(*launcher));
        // Focused too, as after a player's click in the launcher: a click
        // that lands while the manager is still giving the new window the
        // focus can be swallowed by mutter's click-to-focus grab.
        EXPECT_TRUE(PumpUntil([&] { return XRect(*game).has_value() && game->is_active(); }));
        return *game;
    }

    // Where the game window is when it is neither maximised nor moved.
    static ScreenRect FirstPlace() {
        const ScreenRect screen = PrimaryMonitor();
        const GameGeometry g = InitialGameGeometry(screen.width, screen.height);
        return {screen.x + g.x, screen.y + g.y, g.width, g.height};
    }

    bool IsMaximisedOnScreen(CVavorGame& game) {
        const ScreenRect area = PrimaryWorkArea();
        return PumpUntil([&] {
            return XRect(game) == area && game.IsMaximized() && launcher->game_maximized() &&
                   MaxButtonShows(game, kRestorePicture);
        });
    }

    bool IsRestoredTo(CVavorGame& game, const ScreenRect& place) {
        return PumpUntil([&] {
            return XRect(game) == place && !game.IsMaximized() && !launcher->game_maximized() &&
                   MaxButtonShows(game, kMaxPicture);
        });
    }

    TempDir dir;
    std::string folder;
    HttpTestServer server;
    PeerLog log;
    TestWebSession web;
    std::unique_ptr<CMainWnd> launcher;
};

TEST_F(DesktopWindows, TheMaximiseButtonMaximisesAndRestores) {
    CVavorGame& game = Open();
    const ScreenRect before = FirstPlace();
    ASSERT_TRUE(PumpUntil([&] { return XRect(game) == before; })) << XRect(game);
    ClickIn(game, game.layout().max);
    EXPECT_TRUE(IsMaximisedOnScreen(game)) << XRect(game) << " in " << PrimaryWorkArea();
    ClickIn(game, game.layout().max);
    EXPECT_TRUE(IsRestoredTo(game, before)) << XRect(game);
    // The game view follows the frame.
    EXPECT_TRUE(PumpUntil(
        [&] { return game.GameViewId() && XRect(*game.GameViewId()) == ViewRectIn(before); },
        15000))
        << XRect(*game.GameViewId());
}

// A game window the launcher maximises as it opens is one a manager may count
// as its own maximised window (mutter, KWin): the restore button must still
// give the player a smaller window.
TEST_F(DesktopWindows, AGameOpenedMaximisedCanBeRestored) {
    CVavorGame& game = Open(true);
    ASSERT_TRUE(IsMaximisedOnScreen(game)) << XRect(game) << " in " << PrimaryWorkArea();
    EXPECT_EQ(XMinimumSize(game), std::make_pair(kGameMinWidth, kGameMinHeight));
    ClickIn(game, game.layout().max);
    EXPECT_TRUE(IsRestoredTo(game, FirstPlace()))
        << XRect(game) << (game.IsMaximized() ? " maximised" : "") << " record "
        << launcher->game_maximized();
    EXPECT_FALSE(XHasState(game, "_NET_WM_STATE_FULLSCREEN"));
    EXPECT_FALSE(XHasState(game, "_NET_WM_STATE_MAXIMIZED_VERT"));
    // And maximised again by the player.
    ClickIn(game, game.layout().max);
    EXPECT_TRUE(IsMaximisedOnScreen(game)) << XRect(game);
}

// A double-click on the caption toggles; the release that ends the restoring
// double-click lands where the bind button now is, and presses nothing.
TEST_F(DesktopWindows, ACaptionDoubleClickTogglesAndPressesNoButton) {
    CVavorGame& game = Open(false, 0);
    const ScreenRect area = PrimaryWorkArea();
    // The window sits at the top of the work area, where the player put it.
    const ScreenRect first = *XRect(game);
    game.move(first.x, area.y);
    ASSERT_TRUE(PumpUntil([&] { return XRect(game) && XRect(game)->y == area.y; })) << XRect(game);
    const ScreenRect top = *XRect(game);

    ASSERT_TRUE(XDoubleClick(game, top.x + 100, top.y + 20));
    ASSERT_TRUE(IsMaximisedOnScreen(game))
        << XRect(game) << " from " << top << (game.IsMaximized() ? " maximised" : "");
    // Where the bind button of the restored window will be.
    const SkinRect bind = LayoutTitleBar(top.width, {}, true, false).bind;
    const int bx = top.x + bind.left + 10, by = top.y + bind.top + 5;
    ASSERT_LT(bx - area.x, game.layout().caption.right);
    ASSERT_LT(by - area.y, kTitleBarHeight);
    ASSERT_TRUE(XDoubleClick(game, bx, by));
    EXPECT_TRUE(IsRestoredTo(game, top)) << XRect(game);
    ASSERT_TRUE(XMarker(game));
    EXPECT_EQ(game.popups().promotion(), nullptr);
    EXPECT_FALSE(game.ShowsBusyCursor());
}

// A drag of the bottom edge past the panel stops at the panel, drag after
// drag, and the window does not climb.
TEST_F(DesktopWindows, AnEdgeDragStopsAtThePanel) {
    CVavorGame& game = Open();
    const ScreenRect area = PrimaryWorkArea();
    const ScreenRect start = FirstPlace();
    ASSERT_TRUE(PumpUntil([&] { return XRect(game) == start; })) << XRect(game);
    const int bottom = area.y + area.height;
    ASSERT_LT(start.y + start.height, bottom);
    const ScreenRect stopped{start.x, start.y, start.width, bottom - start.y};
    int edge = start.y + start.height - 2;
    for (int drag = 0; drag < 3; ++drag) {
        const int to = drag == 0 ? bottom + 40 : edge + 30;
        ASSERT_TRUE(XDrag(game, start.x + start.width / 2, edge, start.x + start.width / 2, to));
        EXPECT_TRUE(PumpUntil([&] { return XRect(game) == stopped; }))
            << "drag " << drag << ": " << XRect(game);
        edge = bottom - 2;
    }
}

// The pay page stays whole inside a window narrowed by its edge, and the
// pointer shows that it is coming until it is there.
TEST_F(DesktopWindows, ThePayPopupStaysInsideAfterAnEdgeResize) {
    CVavorGame& game = Open();
    const ScreenRect start = FirstPlace();
    ASSERT_TRUE(PumpUntil([&] { return XRect(game) == start; })) << XRect(game);
    ClickIn(game, game.layout().pay);
    ASSERT_TRUE(PumpUntil([&] { return game.popups().pay() != nullptr; }));
    EXPECT_TRUE(game.ShowsBusyCursor());
    game.popups().pay()->Show();
    EXPECT_TRUE(PumpUntil([&] { return !game.ShowsBusyCursor(); }));
    Gtk::Widget& pay = game.popups().pay()->widget();
    ASSERT_TRUE(PumpUntil([&] { return XRect(pay).has_value(); }));
    EXPECT_TRUE(PumpUntil([&] { return XRect(pay)->x == start.x + start.width - 400; }))
        << XRect(pay);

    const int right = start.x + start.width - 2;
    ASSERT_TRUE(XDrag(game, right, start.y + 300, right - 250, start.y + 300));
    ASSERT_TRUE(PumpUntil([&] { return XRect(game) && XRect(game)->width == 1050; }))
        << XRect(game);
    const ScreenRect frame = *XRect(game);
    EXPECT_TRUE(PumpUntil([&] {
        const std::optional<ScreenRect> p = XRect(pay);
        return p && p->x + p->width <= frame.x + frame.width - kFrameWidth && p->width == 238 &&
               p->y >= frame.y + kTitleBarHeight;
    })) << XRect(pay)
        << " in " << frame;
}

TEST_F(DesktopWindows, TheBossKeyHidesAndShowsTheLauncherAndTheGame) {
    CMainWnd& w = Launch();
    XKey(GDK_KEY_F10);
    ASSERT_TRUE(GoneFromDesktop(w));
    XKey(GDK_KEY_F10);
    EXPECT_TRUE(PumpUntil([&] { return XRect(w).has_value(); }));

    CVavorGame& game = Open();
    XKey(GDK_KEY_F10);
    ASSERT_TRUE(GoneFromDesktop(game));
    EXPECT_FALSE(XRect(w));
    XKey(GDK_KEY_F10);
    EXPECT_TRUE(PumpUntil([&] { return XRect(game).has_value(); }));
    EXPECT_FALSE(XRect(w));
}

// A desktop that guards the focus (KWin, mutter) lets a window take it from
// the one the player used last only with proof of a newer act of the
// player's: the boss key's press, which the toolkit never sees.
TEST_F(DesktopWindows, TheBossKeyBringsTheGameBackInFrontOfTheProgramUsedMeanwhile) {
    CVavorGame& game = Open();
    const ScreenRect f = *XRect(game);
    // The player plays a while, then turns to another program over the game.
    XClickAt(f.x + 100, f.y + 20);
    ASSERT_TRUE(XMarker(game));
    OtherProgram other(ScreenRect{f.x + 200, f.y + 150, 500, 400});
    ASSERT_TRUE(PumpUntil([&] { return XRect(other.xid()).has_value(); }));
    // Where the manager put it: not every one takes the place asked for.
    const ScreenRect o = *XRect(other.xid());
    XClickAt(o.x + o.width / 2, o.y + o.height / 2);
    ASSERT_TRUE(PumpUntil([&] { return FocusedInFrontOf(other.xid(), Xid(game)); }))
        << Windows(other.xid(), Xid(game));

    XKey(GDK_KEY_F10);
    ASSERT_TRUE(GoneFromDesktop(game));
    EXPECT_TRUE(PumpUntil([&] { return ActiveWindow() == other.xid(); }));
    XKey(GDK_KEY_F10);
    EXPECT_TRUE(PumpUntil([&] { return FocusedInFrontOf(Xid(game), other.xid()); }))
        << Windows(other.xid(), Xid(game));
    EXPECT_TRUE(PumpUntil([&] { return game.is_active(); }));
}

// The icon in the panel's notification area gives back what the boss key
// hid: the launcher, or the game window.
TEST_F(DesktopWindows, TheTrayIconShowsWhatTheBossKeyHid) {
    CMainWnd& w = Launch();
    std::optional<ScreenRect> icon;
    // Docked once the panel has given it its place.
    const ScreenRect screen = PrimaryMonitor();
    if (!PumpUntil(
            [&] {
                icon = XEmbedIconArea();
                return icon && icon->width > 1 && icon->x + icon->width <= screen.x + screen.width;
            },
            10000)) {
        ASSERT_EQ(Desktop(), "mutter") << "no notification area under " << Desktop();
        GTEST_SKIP() << "GNOME has no notification area of its own";
    }
    const int ix = icon->x + icon->width / 2, iy = icon->y + icon->height / 2;
    XKey(GDK_KEY_F10);
    ASSERT_TRUE(GoneFromDesktop(w));
    ASSERT_TRUE(XDoubleClick(w, ix, iy));
    EXPECT_TRUE(PumpUntil([&] { return XRect(w).has_value(); })) << "icon at " << *icon;

    CVavorGame& game = Open();
    // Two clicks elsewhere first, apart, as a hand does: the toolkit counts a
    // press as the third of a triple click when the click before last went
    // to the same window less than two double-click times ago, and a fast
    // machine gets from the first double click on the icon to the second
    // within that.
    const ScreenRect f = *XRect(game);
    for (int x : {100, 300}) {
        XClickAt(f.x + x, f.y + 20);
        ASSERT_TRUE(XMarker(game));
    }
    XKey(GDK_KEY_F10);
    ASSERT_TRUE(GoneFromDesktop(game));
    ASSERT_TRUE(XDoubleClick(w, ix, iy));
    EXPECT_TRUE(PumpUntil([&] { return XRect(game).has_value(); }));
    EXPECT_FALSE(XRect(w));
}

// Where the key is no way back and no tray shows the icon (GNOME), the key
// minimises: the manager takes the window out of sight and the key brings it
// back, with nothing to tell the player.
TEST_F(DesktopWindows, WithoutATrayTheBossKeyMinimises) {
    if (TrayOwner() != None) GTEST_SKIP() << Desktop() << " has a notification area";
    FocusOnlyGrab focus_only;
    MessageBoxScript boxes;
    Launch();
    CVavorGame& game = Open();
    XKey(GDK_KEY_F10);
    ASSERT_TRUE(
        PumpUntil([&] { return game.get_window()->get_state() & Gdk::WINDOW_STATE_ICONIFIED; }));
    EXPECT_TRUE(game.get_visible());
    XKey(GDK_KEY_F10);
    EXPECT_TRUE(PumpUntil([&] {
        return !(game.get_window()->get_state() & Gdk::WINDOW_STATE_ICONIFIED) &&
               XRect(game).has_value();
    }));
    EXPECT_TRUE(boxes.asked().empty());
}

// Where the key is no way back, the icon a tray has embedded is: the key
// hides the game. When the tray ends, the icon goes with it, and the game
// comes back by itself. Last in the file: the panel does not come back.
TEST_F(DesktopWindows, AGameHiddenBesideTheTrayComesBackWhenTheTrayEnds) {
    if (TrayOwner() == None || Desktop() != "openbox") {
        GTEST_SKIP() << Desktop() << " has no tint2 notification area";
    }
    FocusOnlyGrab focus_only;
    MessageBoxScript boxes;
    CMainWnd& w = Launch();
    ASSERT_TRUE(PumpUntil([&] { return XEmbedIconArea().has_value(); }, 10000));
    CVavorGame& game = Open();
    XKey(GDK_KEY_F10);
    ASSERT_TRUE(GoneFromDesktop(game));
    EXPECT_EQ(LauncherPeer::boss_hidden(w), BossKeyHiding::Hidden::kGame);

    // Ended as a panel is when the session ends or the player quits it.
    const pid_t panel = PanelOfThisDisplay();
    ASSERT_NE(panel, 0);
    ASSERT_EQ(kill(panel, SIGTERM), 0);
    EXPECT_TRUE(PumpUntil([&] { return XRect(game).has_value(); }));
    EXPECT_EQ(LauncherPeer::boss_hidden(w), BossKeyHiding::Hidden::kNone);
    EXPECT_FALSE(XRect(w));
    EXPECT_TRUE(boxes.asked().empty());
}

}  // namespace
}  // namespace zelvane
