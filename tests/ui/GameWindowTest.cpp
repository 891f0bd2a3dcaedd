#include "net/TestServers.h"  // before any X11 header, whose macros clash with it

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <mutex>
#include <optional>
#include <ostream>

#include "LauncherDoubles.h"
#include "TempDir.h"
#include "UiTest.h"
#include "app/CMainWnd.h"
#include "game/CVavorGame.h"
#include "platform/OpenUri.h"
#include "platform/Screen.h"

// X11 last: its macros clash with the toolkit's and the test framework's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>

namespace zelvane {

std::ostream& operator<<(std::ostream& out, const ScreenRect& r) {
    return out << r.width << " x " << r.height << " at (" << r.x << ", " << r.y << ")";
}

std::ostream& operator<<(std::ostream& out, const std::optional<ScreenRect>& r) {
    if (!r) return out << "nothing";
    return out << *r;
}

namespace {

using namespace zelvane::testing;

// Processes whose command line names this folder.
int HostsRunningFrom(const std::string& folder) {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::string cmdline = ReadFile(entry.path().string() + "/cmdline");
        if (cmdline.rfind(folder + "/trobelix", 0) == 0) ++n;
    }
    return n;
}

// Where an X window is on the screen and how large, as the X server has it;
// nothing when it is gone or not viewable.
std::optional<ScreenRect> XRect(unsigned long xid) {
    GdkDisplay* display = gdk_display_get_default();
    Display* dpy = GDK_DISPLAY_XDISPLAY(display);
    // The game view's window belongs to the host and may go at any time.
    gdk_x11_display_error_trap_push(display);
    std::optional<ScreenRect> rect;
    XWindowAttributes attrs;
    Window child = 0;
    int x = 0, y = 0;
    if (XGetWindowAttributes(dpy, xid, &attrs) && attrs.map_state == IsViewable &&
        XTranslateCoordinates(dpy, xid, attrs.root, 0, 0, &x, &y, &child)) {
        rect = ScreenRect{x, y, attrs.width, attrs.height};
    }
    gdk_x11_display_error_trap_pop_ignored(display);
    return rect;
}

std::optional<ScreenRect> XRect(Gtk::Window& window) {
    if (!window.get_window()) return std::nullopt;
    return XRect(gdk_x11_window_get_xid(window.get_window()->gobj()));
}

// The smallest size the window asks a window manager to keep it at.
std::pair<int, int> XMinimumSize(Gtk::Window& window) {
    Display* dpy = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    XSizeHints hints{};
    long supplied = 0;
    if (!XGetWMNormalHints(dpy, gdk_x11_window_get_xid(window.get_window()->gobj()), &hints,
                           &supplied) ||
        !(hints.flags & PMinSize)) {
        return {0, 0};
    }
    return {hints.min_width, hints.min_height};
}

// Where the game view belongs inside a game window that is at `frame`.
ScreenRect ViewRectIn(const ScreenRect& frame) {
    const SkinRect view = GameViewRect(frame.width, frame.height);
    return {frame.x + view.left, frame.y + view.top, view.width(), view.height()};
}

// A drag with the first button, each step handled before the next is sent, as
// a player's hand is slower than the program.
void XDrag(Gtk::Window& window, int fx, int fy, int tx, int ty) {
    XMoveTo(fx, fy);
    XButton(1, true);
    ASSERT_TRUE(XMarker(window));
    XMoveTo(tx, ty);
    ASSERT_TRUE(XMarker(window));
    XButton(1, false);
    ASSERT_TRUE(XMarker(window));
}

class GameWindow : public ::testing::Test {
protected:
    void SetUp() override {
        server.server().Get("/play/", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex);
            ++plays;
            res.set_content("<html><body style='margin:0;background:#123456'></body></html>",
                            "text/html");
        });
        server.Start();
        // The program folder has a blank in its name, as installs often do.
        folder = dir.path() + "/Zelvane Game";
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(ZELVANE_TROBELIX, folder + "/trobelix");
        std::filesystem::permissions(folder + "/trobelix", std::filesystem::perms::owner_all);
        WriteFile(folder + "/static.ini", "[qzta]\nstart=1\n[hosts]\npay=pay.test:81\n");
        SetUriOpener([this](const std::string& uri) { opened.push_back(uri); });
    }

    void TearDown() override {
        launcher.reset();
        SetUriOpener(nullptr);
        // No host outlives its game window.
        EXPECT_TRUE(PumpUntil([&] { return HostsRunningFrom(folder) == 0; }));
    }

    CVavorGame& Open(bool maximize = false, int promo = 1) {
        CMainWnd::Options options;
        options.module_dir = folder + "/";
        options.peers = FakePeers(log);
        options.peers.make_game = [](CMainWnd& w) -> std::unique_ptr<IGameWindow> {
            return std::make_unique<CVavorGame>(w);
        };
        launcher = std::make_unique<CMainWnd>(std::move(options));
        launcher->show();
        PumpUntil([&] { return launcher->m_pPortalDlg != nullptr; });
        launcher->m_strGameUrl = server.Url("/play/?server=1&name=a b");
        launcher->m_strServerName = "星辉一区";
        launcher->m_bMaximizeGame = maximize ? 1 : 0;
        launcher->m_bPromoFlag = promo;
        launcher->OnOpenGame();
        auto* game = static_cast<CVavorGame*>(launcher->m_pGameWnd.get());
        PumpUntil([&] { return game->get_mapped(); });
        PumpIdle();
        return *game;
    }

    // Waits until the host's view is embedded and on screen where the frame
    // keeps it.
    bool WaitForHost(CVavorGame& game) {
        return PumpUntil(
            [&] {
                if (!game.GameViewId() || !game.GameViewEmbedded()) return false;
                const std::optional<ScreenRect> frame = XRect(game);
                const std::optional<ScreenRect> view = XRect(*game.GameViewId());
                return frame && view && *view == ViewRectIn(*frame);
            },
            15000);
    }

    int Plays() {
        std::lock_guard lock(mutex);
        return plays;
    }

    TempDir dir;
    std::string folder;
    HttpTestServer server;
    std::mutex mutex;
    int plays = 0;
    PeerLog log;
    std::vector<std::string> opened;
    std::unique_ptr<CMainWnd> launcher;
};

TEST_F(GameWindow, SizedAndPlacedFromThePrimaryScreen) {
    CVavorGame& game = Open();
    ScreenRect screen = PrimaryMonitor();
    GameGeometry g = InitialGameGeometry(screen.width, screen.height);
    int x, y;
    WindowOrigin(game, x, y);
    EXPECT_EQ(x, g.x);
    EXPECT_EQ(y, g.y);
    EXPECT_EQ(game.get_window()->get_width(), g.width);
    EXPECT_EQ(game.get_window()->get_height(), g.height);
    EXPECT_EQ(game.get_title(), "VantoroVelmira");
    EXPECT_FALSE(launcher->get_visible());
    EXPECT_EQ(CVavorGame::Instance(), &game);
}

TEST_F(GameWindow, ShowsTheGamePageInsideItsFrameAndReloadsOnF9) {
    CVavorGame& game = Open();
    ASSERT_TRUE(WaitForHost(game));
    int x, y;
    WindowOrigin(game, x, y);
    const int w = game.m_nWidth, h = game.m_nHeight;
    // The page's colour inside the frame, the frame's own pixels around it.
    ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(x + w / 2, y + h / 2) == 0x123456; }, 15000));
    EXPECT_EQ(ScreenPixel(x + 3, y + 40), 0x123456u);
    EXPECT_EQ(ScreenPixel(x + w - 4, y + h - 4), 0x123456u);
    EXPECT_NE(ScreenPixel(x + w / 2, y + 20), 0x123456u);
    EXPECT_NE(ScreenPixel(x + 1, y + h / 2), 0x123456u);
    EXPECT_NE(ScreenPixel(x + w / 2, y + h - 2), 0x123456u);

    ASSERT_EQ(Plays(), 1);
    // Without a window manager the keyboard follows the pointer: keep it on the
    // frame, as a player's focus would be.
    XMoveTo(x + 300, y + 20);
    PumpIdle();
    XKey(GDK_KEY_F9);
    EXPECT_TRUE(PumpUntil([&] { return Plays() == 2; }, 10000));

    // The maximise notice goes once, and only once the host is known.
    EXPECT_FALSE(game.m_bMaxNotified);
    game.ToggleMaximize();
    EXPECT_TRUE(game.IsMaximized());
    EXPECT_TRUE(game.m_bMaxNotified);
    EXPECT_EQ(launcher->m_bMaximizeGame, 1);
    game.ToggleMaximize();
    EXPECT_FALSE(game.IsMaximized());
    EXPECT_EQ(launcher->m_bMaximizeGame, 0);
}

TEST_F(GameWindow, MaximisedAtCreationFillsTheWorkAreaWithoutANotice) {
    CVavorGame& game = Open(true);
    ScreenRect area = PrimaryWorkArea();
    EXPECT_EQ(game.m_nWidth, area.width);
    EXPECT_EQ(game.m_nHeight, area.height);
    EXPECT_TRUE(game.IsMaximized());
    ASSERT_TRUE(WaitForHost(game));
    EXPECT_FALSE(game.m_bMaxNotified);
    // Keeps the view below the title bar at the new size.
    PumpIdle();
    int x, y;
    WindowOrigin(game, x, y);
    EXPECT_TRUE(PumpUntil(
        [&] { return ScreenPixel(x + area.width - 4, y + area.height - 4) == 0x123456; }, 15000));
}

TEST_F(GameWindow, CloseAsksThenReturnsToTheLauncher) {
    CVavorGame& game = Open();
    ASSERT_TRUE(WaitForHost(game));
    int x, y;
    WindowOrigin(game, x, y);
    const SkinRect close = game.layout().close;
    MessageBoxScript boxes(MbResult::kCancel);
    XMoveTo(x + close.left + 5, y + close.top + 5);
    PumpIdle();
    XButton(1, true);
    PumpIdle();
    XButton(1, false);
    PumpIdle();
    ASSERT_EQ(boxes.asked().size(), 1u);
    EXPECT_EQ(boxes.asked()[0].text, "确定要退出当前正在玩的游戏吗？");
    EXPECT_EQ(boxes.asked()[0].icon, MbIcon::kWarning);
    EXPECT_TRUE(boxes.asked()[0].topmost);
    EXPECT_TRUE(launcher->m_pGameWnd);

    boxes.set_answer(MbResult::kOk);
    const SkinRect server_select = game.layout().server;
    XMoveTo(x + server_select.left + 5, y + server_select.top + 5);
    PumpIdle();
    XButton(1, true);
    XButton(1, false);
    ASSERT_TRUE(PumpUntil([&] { return !launcher->m_pGameWnd; }));
    EXPECT_TRUE(launcher->get_visible());
    EXPECT_EQ(log.calls, std::vector<std::string>{"portal reload"});
    EXPECT_TRUE(PumpUntil([&] { return HostsRunningFrom(folder) == 0; }));
}

TEST_F(GameWindow, WindowManagerCloseAlsoReturnsToTheLauncher) {
    CVavorGame& game = Open();
    GdkEvent* event = gdk_event_new(GDK_DELETE);
    event->any.window = GDK_WINDOW(g_object_ref(game.get_window()->gobj()));
    gtk_main_do_event(event);
    gdk_event_free(event);
    ASSERT_TRUE(PumpUntil([&] { return !launcher->m_pGameWnd; }));
    EXPECT_TRUE(launcher->get_visible());
}

TEST_F(GameWindow, PayButtonOpensThePayHostWithoutAPayAddress) {
    CVavorGame& game = Open();
    int x, y;
    WindowOrigin(game, x, y);
    const SkinRect pay = game.layout().pay;
    XClickAt(x + pay.left + 5, y + pay.top + 5);
    PumpIdle();
    // A move onto the button makes it hot first; the release then acts.
    XMoveTo(x + pay.left + 6, y + pay.top + 6);
    PumpIdle();
    XButton(1, true);
    XButton(1, false);
    ASSERT_TRUE(PumpUntil([&] { return !opened.empty(); }));
    EXPECT_EQ(opened[0], "http://pay.test:81/?g=qzta");
}

TEST_F(GameWindow, BindButtonAnimatesUntilTheAccountIsBound) {
    CVavorGame& game = Open(false, 0);
    const int W = game.m_nWidth;
    EXPECT_EQ(game.BindRect(), (SkinRect{W - 532, 9, W - 396, 31}));
    EXPECT_EQ(game.layout().caption.right, W - 537);
    ASSERT_TRUE(PumpUntil([&] { return game.BindFrame() >= 3; }));
    launcher->m_bPromoFlag = 1;
    ASSERT_TRUE(PumpUntil([&] { return game.BindRect().empty(); }, 5000));
    EXPECT_EQ(game.layout().caption.right, W - 396);
}

TEST_F(GameWindow, EdgesResizeDownToTheMinimumAndTheCaptionDrags) {
    CVavorGame& game = Open();
    // A player always has the view embedded: its size must not hold the frame.
    ASSERT_TRUE(WaitForHost(game));
    // The toolkit, and a window manager through the size hints, keep a
    // window at least as large as it asks to be.
    Gtk::Requisition minimum, natural;
    game.get_preferred_size(minimum, natural);
    EXPECT_LE(minimum.width, 1050);
    EXPECT_LE(minimum.height, 700);
    const auto [min_w, min_h] = XMinimumSize(game);
    EXPECT_LE(min_w, 1050);
    EXPECT_LE(min_h, 700);
    const ScreenRect start = *XRect(game);
    const int x = start.x, y = start.y, w = start.width, h = start.height;
    auto frame_is = [&](const ScreenRect& want) {
        return PumpUntil([&] { return XRect(game) == want; });
    };
    // The right edge grows the window.
    XDrag(game, x + w - 2, y + h / 2, x + w + 60, y + h / 2);
    EXPECT_TRUE(frame_is({x, y, w + 62, h})) << XRect(game);
    // The top-left corner shrinks it, not below 1050 x 700, and the right and
    // bottom edges stay where they are.
    XDrag(game, x + 1, y + 1, x + 600, y + 400);
    const ScreenRect small{x + w + 62 - 1050, y + h - 700, 1050, 700};
    EXPECT_TRUE(frame_is(small)) << XRect(game);
    // The view follows the frame.
    EXPECT_TRUE(PumpUntil([&] { return XRect(*game.GameViewId()) == ViewRectIn(small); }))
        << XRect(*game.GameViewId());
    EXPECT_EQ(game.layout().close.left, 1050 - 32);
    // The caption moves the window while it is not maximised.
    XDrag(game, small.x + 200, small.y + 20, small.x + 150, small.y + 60);
    EXPECT_TRUE(frame_is({small.x - 50, small.y + 40, 1050, 700})) << XRect(game);
}

TEST_F(GameWindow, MissingHostIsReportedAndTheFrameStillShows) {
    std::filesystem::remove(folder + "/trobelix");
    MessageBoxScript boxes;
    CVavorGame& game = Open();
    ASSERT_EQ(boxes.asked().size(), 1u);
    EXPECT_EQ(boxes.asked()[0].text, "程序数据破坏");
    EXPECT_TRUE(game.get_visible());
    EXPECT_FALSE(game.GameViewId());
}

}  // namespace
}  // namespace zelvane
