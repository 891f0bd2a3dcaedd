#include "net/TestServers.h"  // before any X11 header, whose macros clash with it

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <mutex>

#include "LauncherDoubles.h"
#include "TempDir.h"
#include "UiTest.h"
#include "app/CMainWnd.h"
#include "game/CVavorGame.h"
#include "platform/OpenUri.h"
#include "platform/Screen.h"

namespace zelvane {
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

    bool WaitForHost(CVavorGame& game) {
        return PumpUntil([&] { return game.GameViewId().has_value(); }, 15000);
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
    EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(x + area.width - 4, y + area.height - 4) == 0x123456; },
                          15000));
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
    int x, y;
    WindowOrigin(game, x, y);
    const int w = game.m_nWidth, h = game.m_nHeight;
    auto drag = [](int fx, int fy, int tx, int ty) {
        XMoveTo(fx, fy);
        PumpIdle();
        XButton(1, true);
        PumpIdle();
        XMoveTo(tx, ty);
        PumpIdle();
        XButton(1, false);
        PumpIdle();
    };
    // The right edge grows the window.
    drag(x + w - 2, y + h / 2, x + w + 60, y + h / 2);
    EXPECT_TRUE(PumpUntil([&] { return game.m_nWidth == w + 62; })) << game.m_nWidth;
    // The bottom-left corner shrinks it, but not below 1050 x 700.
    drag(x + 1, y + h - 1, x + 600, y + h - 400);
    EXPECT_TRUE(PumpUntil([&] { return game.m_nWidth == 1050 && game.m_nHeight == 700; }))
        << game.m_nWidth << " x " << game.m_nHeight;
    int nx, ny;
    WindowOrigin(game, nx, ny);
    EXPECT_EQ(nx + 1050, x + w + 62);  // the right edge stays put
    EXPECT_EQ(ny, y);
    // The caption moves the window while it is not maximised.
    drag(nx + 200, ny + 20, nx + 150, ny + 60);
    EXPECT_TRUE(PumpUntil([&] {
        int mx, my;
        WindowOrigin(game, mx, my);
        return mx == nx - 50 && my == ny + 40;
    }));
    EXPECT_EQ(game.layout().close.left, game.m_nWidth - 32);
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
