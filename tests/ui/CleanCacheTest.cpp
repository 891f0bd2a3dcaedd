#include "common/TestServers.h"  // before any X11 header, whose macros clash with it

#include <glib.h>
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "GameTestKit.h"
#include "LauncherDoubles.h"
#include "LauncherPeer.h"
#include "UiTest.h"
#include "WebTest.h"
#include "app/CMainWnd.h"
#include "browser/WebEngine.h"
#include "common/TempDir.h"
#include "game/CVavorGame.h"
#include "game/CacheCleaner.h"
#include "viewwire/ViewCommands.h"

#include <gdk/gdkx.h>

namespace zelvane {
namespace {

using namespace zelvane::testing;
namespace fs = std::filesystem;

constexpr int kHostMs = 30000;
constexpr const char* kDone = "清除缓存成功";

// Runs the main loop until every call posted to it so far has run: an idle
// call of a lower priority than posts runs only after them.
bool DrainPosted() {
    bool drained = false;
    g_idle_add_full(
        G_PRIORITY_LOW,
        [](gpointer flag) {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &drained, nullptr);
    return PumpUntil([&] { return drained; });
}

// What a page told the server on one load: whether its engine sent the
// cookie, and what the page found in its local storage.
struct Visit {
    bool cookie = false;
    std::string storage;
};

class CleanCache : public ::testing::Test {
protected:
    void SetUp() override {
        // The page's server sets a cookie; the page keeps a value in local
        // storage and tells what it found there before.
        server.server().Get("/play/", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Set-Cookie", "sid=abc; Max-Age=3600; Path=/");
            res.set_content(
                "<html><body style='margin:0;background:#123456'><script>"
                "const s = localStorage.getItem('k') || 'none';"
                "localStorage.setItem('k', 'v');"
                "fetch('/visit' + location.search + '&storage=' + s);"
                "</script></body></html>",
                "text/html");
        });
        server.server().Get("/visit", [this](const httplib::Request& req, httplib::Response&) {
            std::lock_guard lock(mutex);
            visits[req.get_param_value("who")].push_back(
                {req.get_header_value("Cookie").find("sid=abc") != std::string::npos,
                 req.get_param_value("storage")});
        });
        server.Start();
        folder = MakeProgramFolder(dir.path(), ZELVANE_TROBELIX, "[qzta]\nstart=1\n", "Zelvane");
    }

    void TearDown() override {
        launcher.reset();
        if (launcherWindow) gtk_widget_destroy(launcherWindow);
    }

    CVavorGame& Open() {
        CMainWnd::Options options;
        options.module_dir = folder + "/";
        options.peers = FakePeers(log);
        options.peers.make_game = RealGameWindows(web);
        // The launcher's own engine, as the web module's session clears it.
        web.clear_data = [this](std::function<void()> done) {
            ++launcherClears;
            TestWebEngine().ClearDataExceptCookies(std::move(done));
        };
        launcher = std::make_unique<CMainWnd>(std::move(options));
        launcher->show();
        launcher->OpenGame({.address = server.Url("/play/?who=game"), .server_name = "一区"});
        auto* game = static_cast<CVavorGame*>(LauncherPeer::game(*launcher));
        EXPECT_TRUE(PumpUntil([&] { return game->get_mapped(); }));
        return *game;
    }

    // A page in the launcher's engine, as the portal's would be.
    void OpenLauncherPage() {
        launcherWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        GtkWidget* view = webkit_web_view_new_with_context(TestWebEngine().context());
        gtk_container_add(GTK_CONTAINER(launcherWindow), view);
        gtk_widget_show_all(launcherWindow);
        webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), server.Url("/play/?who=launcher").c_str());
        webView = WEBKIT_WEB_VIEW(view);
    }

    // The next visit of that page, after `seen` earlier ones.
    std::optional<Visit> AwaitVisit(const std::string& who, size_t seen) {
        std::optional<Visit> out;
        PumpUntil(
            [&] {
                std::lock_guard lock(mutex);
                if (visits[who].size() <= seen) return false;
                out = visits[who][seen];
                return true;
            },
            kHostMs);
        return out;
    }

    size_t Notices(const MessageBoxScript& boxes, const std::string& text) {
        size_t n = 0;
        for (const auto& b : boxes.asked()) n += b.text == text;
        return n;
    }

    // Clicks the clear-cache button as a player does: onto it, then press
    // and release.
    void ClickClean(CVavorGame& game) {
        int x = 0, y = 0;
        WindowOrigin(game, x, y);
        const SkinRect r = game.layout().clean;
        XMoveTo(x + r.left + 30, y + r.top + 10);
        XClickAt(x + r.left + 31, y + r.top + 10);
    }

    TempDir dir;
    std::string folder;
    HttpTestServer server;
    std::mutex mutex;
    std::map<std::string, std::vector<Visit>> visits;
    PeerLog log;
    TestWebSession web;
    int launcherClears = 0;
    std::unique_ptr<CMainWnd> launcher;
    GtkWidget* launcherWindow = nullptr;
    WebKitWebView* webView = nullptr;
};

TEST_F(CleanCache, EmptiesTheCacheFolderAndClearsBothEnginesButTheirCookies) {
    MessageBoxScript boxes(MbResult::kOk);
    const std::string cache = ClientCacheFolder();
    fs::create_directories(cache + "/junk/deeper");
    WriteFile(cache + "/junk/deeper/entry", "x");
    WriteFile(cache + "/stale", "x");
    WriteFile(cache + "/desktop.ini", "x");

    OpenLauncherPage();
    auto first = AwaitVisit("launcher", 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->storage, "none");
    CVavorGame& game = Open();
    ASSERT_TRUE(AwaitVisit("game", 0));
    // Both engines keep what the pages left, across a reload.
    ASSERT_TRUE(PumpUntil([&] { return game.GameViewId().has_value(); }, kHostMs));
    game.SendViewCommand(VIEW_CMD_REFRESH, "");
    webkit_web_view_reload(webView);
    for (const char* who : {"game", "launcher"}) {
        SCOPED_TRACE(who);
        auto kept = AwaitVisit(who, 1);
        ASSERT_TRUE(kept);
        EXPECT_TRUE(kept->cookie);
        EXPECT_EQ(kept->storage, "v");
    }

    ClickClean(game);
    ASSERT_TRUE(PumpUntil([&] { return game.Cleaning(); }));
    // The spinner turns while the pass runs, and the game keeps running.
    EXPECT_TRUE(PumpUntil([&] { return game.SpinnerFrame() >= 2; }));
    ASSERT_TRUE(PumpUntil([&] { return Notices(boxes, kDone) == 1; }, kHostMs));
    EXPECT_FALSE(game.Cleaning());
    EXPECT_EQ(boxes.asked().back().caption, "清除提示");
    EXPECT_EQ(launcherClears, 1);
    // The cache folder: emptied, but for what the rules keep.
    EXPECT_TRUE(fs::exists(cache + "/desktop.ini"));
    EXPECT_FALSE(fs::exists(cache + "/junk"));
    EXPECT_FALSE(fs::exists(cache + "/stale"));
    // The spinner completes its turn and stops.
    EXPECT_TRUE(PumpUntil([&] { return game.SpinnerFrame() == -1; }));

    // Still signed in, everything else gone, in both engines.
    game.SendViewCommand(VIEW_CMD_REFRESH, "");
    webkit_web_view_reload(webView);
    for (const char* who : {"game", "launcher"}) {
        SCOPED_TRACE(who);
        auto after = AwaitVisit(who, 2);
        ASSERT_TRUE(after);
        EXPECT_TRUE(after->cookie);
        EXPECT_EQ(after->storage, "none");
    }
    EXPECT_EQ(boxes.asked().size(), 1u) << boxes.asked().back().text;
}

TEST_F(CleanCache, TwoQuickClicksGiveOnePass) {
    MessageBoxScript boxes(MbResult::kOk);
    CVavorGame& game = Open();
    ASSERT_TRUE(PumpUntil([&] { return game.GameViewId().has_value(); }, kHostMs));
    ClickClean(game);
    ClickClean(game);
    ASSERT_TRUE(XMarker(game));
    ASSERT_TRUE(PumpUntil([&] { return Notices(boxes, kDone) == 1; }, kHostMs));
    // A second pass would keep the spinner turning.
    ASSERT_TRUE(PumpUntil([&] { return game.SpinnerFrame() == -1; }));
    ASSERT_TRUE(DrainPosted());
    EXPECT_EQ(Notices(boxes, kDone), 1u);
    EXPECT_EQ(launcherClears, 1);

    // Once it is over, the button starts a new one.
    ClickClean(game);
    ASSERT_TRUE(PumpUntil([&] { return Notices(boxes, kDone) == 2; }, kHostMs));
    EXPECT_EQ(launcherClears, 2);
}

TEST_F(CleanCache, ClosingTheGameWindowMidPassStopsItQuietly) {
    MessageBoxScript boxes(MbResult::kOk);
    const std::string cache = ClientCacheFolder();
    for (const bool in_pause : {false, true}) {
        SCOPED_TRACE(in_pause ? "in the pause before the notice" : "as the pass starts");
        fs::create_directories(cache + "/junk");
        WriteFile(cache + "/junk/entry", "x");
        CVavorGame& game = Open();
        ClickClean(game);
        ASSERT_TRUE(PumpUntil([&] { return game.Cleaning(); }));
        // The folder is emptied right before the pause.
        if (in_pause) {
            ASSERT_TRUE(PumpUntil([&] { return !fs::exists(cache + "/junk"); }, kHostMs));
        }
        launcher->PostCloseGame();
        ASSERT_TRUE(PumpUntil([&] { return !LauncherPeer::game(*launcher); }));
        ASSERT_TRUE(DrainPosted());
        EXPECT_TRUE(boxes.asked().empty()) << boxes.asked().back().text;
        launcher.reset();
    }
}

}  // namespace
}  // namespace zelvane
