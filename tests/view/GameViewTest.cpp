#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ForkedPeer.h"
#include "PageServer.h"
#include "Processes.h"
#include "TestGameFrame.h"
#include "common/Scoped.h"
#include "common/TempDir.h"
#include "gameview/GameViewLauncher.h"
#include "gameview/ViewChannel.h"
#include "ui/UiTest.h"
#include "viewwire/ViewCommands.h"

// X11 last: its macros clash with the test framework's names.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace zelvane {
namespace {

using namespace zelvane::testing;

// The host brings up WebKit's web and network processes under the sanitizers.
constexpr int kHostMs = 30000;

// The host's own page: its background, and its "重试" button.
constexpr uint32_t kErrorPageColour = 0x0b1530;
constexpr uint32_t kRetryButtonColour = 0xc9a14a;

std::string WindowArg(unsigned long xid) {
    char arg[32];
    std::snprintf(arg, sizeof arg, "0x%lx", xid);
    return arg;
}

// A game window stand-in launching the real host on a page of the test's own
// server.
class GameView : public ::testing::Test {
protected:
    void SetUp() override {
        m_frame = std::make_unique<TestGameFrame>();
        ASSERT_TRUE(PumpUntil([&] { return m_frame->get_mapped(); }));
        m_xid = m_frame->Xid();
        m_channel.set_on_message([this](const ViewMessage& m) { m_reports.push_back(m); });
    }

    void TearDown() override {
        m_channel.Close();
        // Every host ends and is reaped, whatever the test did.
        if (m_host > 0) {
            EXPECT_TRUE(PumpUntil([&] { return ProcessGone(m_host); }, kHostMs));
        }
    }

    // Starts the host and waits until its plug is in the socket; the plug's
    // id, or 0.
    unsigned long Start(const std::string& module_dir, const std::string& address) {
        if (!LaunchGameView(module_dir, m_xid, address, m_channel, {}, m_standby.get())) return 0;
        m_host = m_channel.host_pid();
        // The host loads the page once it has the player's cookies, none
        // here, which go at once: it reads them whenever it is ready.
        EXPECT_TRUE(m_channel.Send(VIEW_CMD_COOKIES, ""));
        unsigned long plug = 0;
        PumpUntil([&] { return (plug = m_frame->PlugXid()) != 0; }, kHostMs);
        return plug;
    }

    // The game area's corners and middle, on the screen, show `colour`.
    bool AreaShows(uint32_t colour) {
        int x, y;
        WindowOrigin(*m_frame, x, y);
        x += TestGameFrame::kAreaX;
        y += TestGameFrame::kAreaY;
        const int w = TestGameFrame::kAreaWidth, h = TestGameFrame::kAreaHeight;
        return ScreenPixel(x, y) == colour && ScreenPixel(x + w / 2, y + h / 2) == colour &&
               ScreenPixel(x + w - 1, y + h - 1) == colour;
    }

    // The page's background shows at the game area's corners.
    bool CornersShow(uint32_t colour) {
        int x, y;
        WindowOrigin(*m_frame, x, y);
        x += TestGameFrame::kAreaX;
        y += TestGameFrame::kAreaY;
        const int w = TestGameFrame::kAreaWidth, h = TestGameFrame::kAreaHeight;
        return ScreenPixel(x + 1, y + 1) == colour && ScreenPixel(x + w - 2, y + h - 2) == colour;
    }

    // The middle of a solid block of `colour` in the game area, on the screen.
    std::optional<std::pair<int, int>> FindBlock(uint32_t colour) {
        int x0, y0;
        WindowOrigin(*m_frame, x0, y0);
        x0 += TestGameFrame::kAreaX;
        y0 += TestGameFrame::kAreaY;
        const int w = TestGameFrame::kAreaWidth, h = TestGameFrame::kAreaHeight;
        Display* dpy = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
        XImage* image = XGetImage(dpy, DefaultRootWindow(dpy), x0, y0, w, h, AllPlanes, ZPixmap);
        if (!image) return std::nullopt;
        auto is = [&](int x, int y) {
            return (static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF) == colour;
        };
        // Every pixel of the square: text of the same colour nearby (the
        // server line) can match at four corners, depending on its digits.
        auto solid = [&](int x, int y) {
            for (int dy = 0; dy <= 8; ++dy) {
                for (int dx = 0; dx <= 8; ++dx) {
                    if (!is(x + dx, y + dy)) return false;
                }
            }
            return true;
        };
        std::optional<std::pair<int, int>> found;
        for (int y = 0; y + 8 < h && !found; ++y) {
            for (int x = 0; x + 8 < w && !found; ++x) {
                if (solid(x, y)) found = std::make_pair(x0 + x + 4, y0 + y + 4);
            }
        }
        XDestroyImage(image);
        return found;
    }

    bool HostGone() {
        return PumpUntil([&] { return ProcessGone(m_host); }, kHostMs);
    }

    PageServer m_pages;
    std::unique_ptr<TestGameFrame> m_frame;
    unsigned long m_xid = 0;
    ViewChannel m_channel;
    std::vector<ViewMessage> m_reports;
    pid_t m_host = 0;
    // The application's waiting host, as the game window is handed it.
    std::unique_ptr<GameViewStandby> m_standby = std::make_unique<GameViewStandby>(BuiltHostDir());
};

TEST_F(GameView, ShowsThePageInTheGameAreaAndReloadsOnRefresh) {
    const std::string address = m_pages.GameUrl("server=s1");
    unsigned long plug = Start(BuiltHostDir(), address);
    ASSERT_NE(plug, 0u);
    EXPECT_EQ(ProcessArgs(m_host),
              (std::vector<std::string>{BuiltHost(), WindowArg(m_xid), address}));

    EXPECT_TRUE(PumpUntil([&] { return AreaShows(PageServer::kColour); }, kHostMs));
    EXPECT_EQ(m_pages.hits(), 1);

    // F9.
    ASSERT_TRUE(m_channel.Send(VIEW_CMD_REFRESH, ""));
    EXPECT_TRUE(PumpUntil([&] { return m_pages.hits() == 2; }, kHostMs));
    // The first-maximise notice is only noted; the host goes on serving.
    ASSERT_TRUE(m_channel.Send(VIEW_CMD_MAXIMIZED, ""));
    ASSERT_TRUE(m_channel.Send(VIEW_CMD_REFRESH, ""));
    EXPECT_TRUE(PumpUntil([&] { return m_pages.hits() == 3; }, kHostMs));
    EXPECT_TRUE(PumpUntil([&] { return AreaShows(PageServer::kColour); }, kHostMs));
    // The plug needs no word on the channel.
    EXPECT_TRUE(m_reports.empty());
    EXPECT_FALSE(ProcessGone(m_host));
}

// The abstract socket names the game window once listened on, which any
// local user could read in /proc/net/unix and take first.
std::vector<std::string> OldChannelNames(unsigned long xid) {
    const std::string display = gdk_display_get_name(gdk_display_get_default());
    char tail[32];
    std::snprintf(tail, sizeof tail, "/%lx", xid);
    return {"zelvane-view/" + std::to_string(::getuid()) + "/" + display + tail};
}

TEST_F(GameView, NamesTakenByAnotherProcessStopNeitherAFreshNorAWaitingHost) {
    NameSquatter squatter(OldChannelNames(m_xid));
    ASSERT_TRUE(squatter.holds_all());
    unsigned long plug = Start(BuiltHostDir(), m_pages.GameUrl("server=s1"));
    ASSERT_NE(plug, 0u);
    EXPECT_TRUE(PumpUntil([&] { return AreaShows(PageServer::kColour); }, kHostMs));
    m_channel.Close();
    ASSERT_TRUE(HostGone());

    // The same for a host that waited, started before the names were taken.
    m_standby->Start();
    ASSERT_GT(m_standby->pid(), 0);
    m_reports.clear();
    m_frame = std::make_unique<TestGameFrame>();
    ASSERT_TRUE(PumpUntil([&] { return m_frame->get_mapped(); }));
    m_xid = m_frame->Xid();
    NameSquatter second(OldChannelNames(m_xid));
    ASSERT_TRUE(second.holds_all());
    plug = Start(BuiltHostDir(), m_pages.GameUrl("server=s2"));
    ASSERT_NE(plug, 0u);
    EXPECT_TRUE(PumpUntil([&] { return m_pages.hits() == 2; }, kHostMs));
    EXPECT_EQ(m_pages.last_server(), "s2");
    EXPECT_TRUE(PumpUntil([&] { return AreaShows(PageServer::kColour); }, kHostMs));
}

TEST_F(GameView, AHostStartedAheadServesAsOneStartedForTheWindow) {
    m_standby->Start();
    const pid_t waiting = m_standby->pid();
    ASSERT_GT(waiting, 0);
    // A second call while one waits starts no other.
    m_standby->Start();
    EXPECT_EQ(m_standby->pid(), waiting);

    const std::string address = m_pages.GameUrl("server=s1 一区&pad=" + std::string(600, 'p'));
    const unsigned long plug = Start(BuiltHostDir(), address);
    ASSERT_NE(plug, 0u);
    EXPECT_EQ(m_host, waiting);
    EXPECT_EQ(m_standby->pid(), 0);
    EXPECT_EQ(ProcessArgs(m_host), (std::vector<std::string>{BuiltHost(), "--standby"}));

    EXPECT_TRUE(PumpUntil([&] { return AreaShows(PageServer::kColour); }, kHostMs));
    EXPECT_EQ(m_pages.hits(), 1);
    EXPECT_EQ(m_pages.last_server(), "s1 一区");
    ASSERT_TRUE(m_channel.Send(VIEW_CMD_REFRESH, ""));
    EXPECT_TRUE(PumpUntil([&] { return m_pages.hits() == 2; }, kHostMs));
}

TEST_F(GameView, AWaitingHostEndsWhenLetGoAndOneThatDiedIsNotUsed) {
    m_standby->Start();
    const pid_t first = m_standby->pid();
    ASSERT_GT(first, 0);
    m_standby->Drop();
    EXPECT_TRUE(PumpUntil([&] { return ProcessGone(first); }, kHostMs));

    m_standby->Start();
    const pid_t second = m_standby->pid();
    ASSERT_GT(second, 0);
    ::kill(second, SIGKILL);
    EXPECT_TRUE(PumpUntil([&] { return m_standby->pid() == 0 && ProcessGone(second); }, kHostMs));

    // One waiting as its owner goes ends too, and its end reaches nobody.
    m_standby->Start();
    const pid_t third = m_standby->pid();
    ASSERT_GT(third, 0);
    m_standby.reset();
    EXPECT_TRUE(PumpUntil([&] { return ProcessGone(third); }, kHostMs));

    // The game window then starts its own host, as without one waiting.
    m_standby = std::make_unique<GameViewStandby>(BuiltHostDir());
    const std::string address = m_pages.GameUrl("server=s2");
    ASSERT_NE(Start(BuiltHostDir(), address), 0u);
    EXPECT_EQ(ProcessArgs(m_host),
              (std::vector<std::string>{BuiltHost(), WindowArg(m_xid), address}));
}

TEST_F(GameView, ProgramFolderAndLongAddressWithBlanksArriveAsOneArgumentEach) {
    TempDir dir;
    const std::string module_dir = dir.path() + "/Program Files/Zel vane/";
    const std::string host = module_dir + kGameViewHostName;
    std::filesystem::create_directories(module_dir);
    std::filesystem::copy_file(BuiltHost(), host);
    std::filesystem::permissions(host, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add);
    // Far past the 260 characters a command line once had room for.
    const std::string address =
        m_pages.GameUrl("server=Velmira 一区 &name=a b&pad=" + std::string(600, 'p'));

    ASSERT_NE(Start(module_dir, address), 0u);
    EXPECT_EQ(ProcessArgs(m_host), (std::vector<std::string>{host, WindowArg(m_xid), address}));
    EXPECT_TRUE(PumpUntil([&] { return m_pages.hits() == 1; }, kHostMs));
    EXPECT_EQ(m_pages.last_server(), "Velmira 一区 ");
}

TEST_F(GameView, UnreachableServerShowsOurPageWhichRetries) {
    SwitchedPageServer game;
    unsigned long plug = Start(BuiltHostDir(), game.GameUrl());
    ASSERT_NE(plug, 0u);
    ASSERT_TRUE(PumpUntil([&] { return CornersShow(kErrorPageColour); }, kHostMs));

    // F9 loads the game page again.
    game.Up();
    ASSERT_TRUE(m_channel.Send(VIEW_CMD_REFRESH, ""));
    ASSERT_TRUE(PumpUntil([&] { return AreaShows(PageServer::kColour); }, kHostMs));
    EXPECT_EQ(game.hits(), 1);

    // The server goes while the game runs: F9 fails to our page, whose
    // button loads the game once the server is back.
    game.Down();
    ASSERT_TRUE(m_channel.Send(VIEW_CMD_REFRESH, ""));
    ASSERT_TRUE(PumpUntil([&] { return CornersShow(kErrorPageColour); }, kHostMs));
    game.Up();
    std::optional<std::pair<int, int>> retry;
    ASSERT_TRUE(PumpUntil([&] { return (retry = FindBlock(kRetryButtonColour)).has_value(); }));
    XClickAt(retry->first, retry->second);
    EXPECT_TRUE(PumpUntil([&] { return AreaShows(PageServer::kColour); }, kHostMs));
    EXPECT_EQ(game.hits(), 2);
}

// Addresses the host never loads. Each would paint the area red if it did.
class RefusedAddress : public GameView, public ::testing::WithParamInterface<std::string> {};

TEST_P(RefusedAddress, ShowsOurPageInstead) {
    TempDir dir;
    WriteFile(dir.File("game.html"), "<html style='background:#ff0000'></html>");
    std::string address = GetParam();
    if (address == "file") address = "file://" + dir.File("game.html");
    unsigned long plug = Start(BuiltHostDir(), address);
    ASSERT_NE(plug, 0u);
    EXPECT_TRUE(PumpUntil([&] { return CornersShow(kErrorPageColour); }, kHostMs));
    EXPECT_FALSE(FindBlock(kRetryButtonColour));
}

INSTANTIATE_TEST_SUITE_P(Schemes, RefusedAddress,
                         ::testing::Values("file", "data:text/html,<html style='background:red'>",
                                           "javascript:document.documentElement.style.background="
                                           "'red'",
                                           "about:blank", "FILE:///etc/hostname"));

TEST_F(GameView, AKilledPageShowsOurPageAndComesBackUntilItCrashesTooOften) {
    unsigned long plug = Start(BuiltHostDir(), m_pages.GameUrl("server=s1"));
    ASSERT_NE(plug, 0u);
    ASSERT_TRUE(PumpUntil([&] { return AreaShows(PageServer::kColour); }, kHostMs));
    auto kill_page = [&] {
        std::vector<int> pages;
        if (!PumpUntil([&] { return !(pages = WebProcessesOf(m_host)).empty(); }, kHostMs)) {
            return false;
        }
        for (int pid : pages) ::kill(pid, SIGKILL);
        return true;
    };
    auto stops = [&] {
        std::vector<std::string> said;
        for (const ViewMessage& m : m_reports) {
            if (m.code == VIEW_CMD_PAGE_STOPPED) said.push_back(m.text);
        }
        return said;
    };
    // Twice: the game comes back by itself.
    for (size_t crash = 1; crash <= 2; ++crash) {
        ASSERT_TRUE(kill_page());
        ASSERT_TRUE(PumpUntil([&] { return stops().size() == crash; }, kHostMs));
        EXPECT_EQ(stops().back(), "retrying");
        ASSERT_TRUE(PumpUntil(
            [&] {
                return m_pages.hits() == static_cast<int>(crash) + 1 &&
                       AreaShows(PageServer::kColour);
            },
            kHostMs));
    }
    // The third within a minute: our page stays until the player asks.
    ASSERT_TRUE(kill_page());
    ASSERT_TRUE(PumpUntil([&] { return stops().size() == 3; }, kHostMs));
    EXPECT_EQ(stops().back(), "stopped");
    EXPECT_TRUE(PumpUntil([&] { return CornersShow(kErrorPageColour); }, kHostMs));
    EXPECT_TRUE(FindBlock(kRetryButtonColour));
    EXPECT_EQ(m_pages.hits(), 3);
    // F9.
    ASSERT_TRUE(m_channel.Send(VIEW_CMD_REFRESH, ""));
    EXPECT_TRUE(
        PumpUntil([&] { return m_pages.hits() == 4 && AreaShows(PageServer::kColour); }, kHostMs));
}

TEST_F(GameView, CloseRequestEndsTheHost) {
    unsigned long plug = Start(BuiltHostDir(), m_pages.GameUrl());
    ASSERT_NE(plug, 0u);
    ASSERT_TRUE(m_channel.Send(VIEW_CMD_CLOSE, ""));
    EXPECT_TRUE(HostGone());
}

TEST_F(GameView, EndsWhenTheGameWindowGoes) {
    unsigned long plug = Start(BuiltHostDir(), m_pages.GameUrl());
    ASSERT_NE(plug, 0u);
    ASSERT_TRUE(PumpUntil([&] { return AreaShows(PageServer::kColour); }, kHostMs));
    // The channel stays open: the plug losing its socket alone ends the host.
    m_frame.reset();
    EXPECT_TRUE(HostGone());
}

TEST_F(GameView, EndsWhenTheChannelCloses) {
    // The socket stays: the end of the channel alone ends the host.
    ASSERT_NE(Start(BuiltHostDir(), m_pages.GameUrl()), 0u);
    m_channel.Close();
    EXPECT_TRUE(HostGone());
}

TEST_F(GameView, ASocketGoneBeforeTheHostCameEndsIt) {
    // A window that went between the start and the host's plug: the host
    // must not stay with a plug of its own, a window on the desktop.
    m_frame.reset();
    gdk_display_sync(gdk_display_get_default());
    ASSERT_TRUE(LaunchGameView(BuiltHostDir(), m_xid, m_pages.GameUrl(), m_channel));
    m_host = m_channel.host_pid();
    EXPECT_TRUE(HostGone());
    EXPECT_EQ(m_pages.hits(), 0);
}

// A game page that leaves a lasting cookie and a value in local storage, and
// then tells the server that it ran.
class StoringGame {
public:
    StoringGame() {
        m_server.server().Get("/game", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Set-Cookie", "sid=abc; Max-Age=3600; Path=/");
            res.set_content(
                "<html><body><script>localStorage.setItem('k', 'v');"
                "fetch('/ran');</script></body></html>",
                "text/html");
        });
        m_server.server().Get("/ran",
                              [this](const httplib::Request&, httplib::Response&) { ++m_ran; });
        m_server.Start();
    }
    std::string Url() const { return m_server.Url("/game"); }
    bool Ran() {
        return PumpUntil([&] { return m_ran > 0; }, kHostMs);
    }

private:
    std::atomic<int> m_ran{0};
    HttpTestServer m_server;
};

// What the game keeps is the player's alone: the host's engine keeps it in
// folders and files no other user can open.
TEST_F(GameView, KeepsTheGamesWebDataToThePlayer) {
    StoringGame game;
    ASSERT_NE(Start(BuiltHostDir(), game.Url()), 0u);
    ASSERT_TRUE(game.Ran());
    const std::string data_home = std::getenv("XDG_DATA_HOME");
    const std::string cache_home = std::getenv("XDG_CACHE_HOME");
    EXPECT_TRUE(std::filesystem::is_directory(data_home + "/zelvane/view"));
    EXPECT_TRUE(std::filesystem::is_directory(cache_home + "/zelvane/view"));
    EXPECT_EQ(OpenToOthers(data_home + "/zelvane"), "");
    EXPECT_EQ(OpenToOthers(cache_home + "/zelvane"), "");
}

// The host takes the player's folders by the rules the client takes them:
// a relative data home is none, and a folder planted in place of ours is
// never written; the game is shown all the same.
class GameViewFolders : public GameView {
protected:
    // Starts the host on the storing game with `data_home` for its data
    // home, working in the test's folder, and waits for the page to run.
    void ShowGame(const char* data_home) {
        ASSERT_EQ(::mkdir(m_dir.File("home").c_str(), 0700), 0);
        {
            // The host takes the environment and the working folder it is
            // started with.
            ScopedCwd cwd(m_dir.path());
            ScopedEnv home("HOME", m_dir.File("home").c_str());
            ScopedEnv data("XDG_DATA_HOME", data_home);
            ASSERT_NE(Start(BuiltHostDir(), m_game.Url()), 0u);
        }
        ASSERT_TRUE(m_game.Ran());
    }

    // The host is gone before its folders are.
    void TearDown() override {
        m_channel.Close();
        EXPECT_TRUE(HostGone());
    }

    TempDir m_dir;
    StoringGame m_game;
};

TEST_F(GameViewFolders, KeepNoWebDataUnderARelativeDataHome) {
    ShowGame("data");
    EXPECT_TRUE(std::filesystem::is_directory(m_dir.File("home/.local/share/zelvane/view")));
    EXPECT_EQ(ListDir(m_dir.path()), "home ");
}

TEST_F(GameViewFolders, KeepNoWebDataInAFolderPlantedForOurs) {
    ASSERT_EQ(::mkdir(m_dir.File("victim").c_str(), 0755), 0);
    std::filesystem::create_directories(m_dir.File("data"));
    std::filesystem::create_directory_symlink(m_dir.File("victim"), m_dir.File("data/zelvane"));
    ShowGame(m_dir.File("data").c_str());
    EXPECT_EQ(ListDir(m_dir.File("victim")), "");
    EXPECT_EQ(ListDir(m_dir.path()), "data home victim ");
}

}  // namespace
}  // namespace zelvane
