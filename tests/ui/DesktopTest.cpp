#include "common/TestServers.h"  // before any X11 header, whose macros clash with it

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/eventbox.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "GameTestKit.h"
#include "LauncherDoubles.h"
#include "UiTest.h"
#include "app/CMainWnd.h"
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
        web.make_popup = [](const WebPopupOptions& options) {
            return std::make_unique<ColourPopup>(options);
        };
        options.peers.make_game = RealGameWindows(web);
        launcher = std::make_unique<CMainWnd>(std::move(options));
        launcher->show();
        EXPECT_TRUE(PumpUntil([&] { return XRect(*launcher).has_value(); }));
        return *launcher;
    }

    CVavorGame& Open(bool maximize = false, int promo = 1) {
        if (!launcher) Launch();
        launcher->signin().SetMaximizeGame(maximize ? 1 : 0);
        launcher->signin().SetPromoFlag(promo);
        launcher->signin().SetPayUrl(server.Url("/pay/"));
        launcher->OpenGame({.address = server.Url("/play/"), .server_name = "星辉一区"});
        auto* game = static_cast<CVavorGame*>(launcher->game());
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
            return XRect(game) == area && game.IsMaximized() &&
                   launcher->signin()->m_bMaximizeGame == 1 &&
                   MaxButtonShows(game, kRestorePicture);
        });
    }

    bool IsRestoredTo(CVavorGame& game, const ScreenRect& place) {
        return PumpUntil([&] {
            return XRect(game) == place && !game.IsMaximized() &&
                   launcher->signin()->m_bMaximizeGame == 0 && MaxButtonShows(game, kMaxPicture);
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
        << launcher->signin()->m_bMaximizeGame;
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

// The icon in the panel's notification area gives back what the boss key
// hid: the launcher, or the game window.
TEST_F(DesktopWindows, TheTrayIconShowsWhatTheBossKeyHid) {
    CMainWnd& w = Launch();
    std::optional<ScreenRect> icon;
    // Docked once the panel has given it its place.
    const ScreenRect screen = PrimaryMonitor();
    if (!PumpUntil(
            [&] {
                icon = w.TrayIconArea();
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

}  // namespace
}  // namespace zelvane
