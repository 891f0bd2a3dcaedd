#include "common/TestServers.h"  // before any X11 header, whose macros clash with it

#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include "GameTestKit.h"
#include "LauncherDoubles.h"
#include "LauncherPeer.h"
#include "UiTest.h"
#include "WebTest.h"
#include "app/CMainWnd.h"
#include "browser/CWebDlg.h"
#include "browser/CWebPopup.h"
#include "browser/WebEngine.h"
#include "common/TempDir.h"
#include "game/CVavorGame.h"

namespace zelvane {
namespace {

using namespace zelvane::testing;

// A game that plays a tone once clicked, counts its animation frames and tells the test's
// server, every 50 ms and on each visibilitychange, how it sees itself.
constexpr const char* kTonePage = R"(<html><body style='margin:0;background:#123456'><script>
let frames = 0;
(function frame() { frames++; requestAnimationFrame(frame); })();
function report(e) {
  fetch('/log?p=' + location.pathname + '&e=' + e + '&s=' + document.visibilityState +
        '&f=' + frames + '&a=' + audio.state);
}
document.addEventListener('visibilitychange', () => report('change'));
const audio = new AudioContext();
const tone = audio.createOscillator();
const gain = audio.createGain();
gain.gain.value = 0.01;
tone.connect(gain);
gain.connect(audio.destination);
tone.start();
// Sound starts with the player's first click, as autoplay rules want.
document.addEventListener('mousedown', () => audio.resume());
setInterval(() => report('tick'), 50);
</script></body></html>)";

// What a page last told the server.
struct PageLog {
    int ticks = 0;
    int changes = 0;
    std::string state;
    // The frame count of the last report, and of the last visibilitychange.
    int frames = 0;
    int frames_at_change = 0;
    // The AudioContext's state.
    std::string audio;
};

class BossSilence : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* path : {"/play/", "/pay/", "/game/s/qzta/"}) {
            server.server().Get(path, [](const httplib::Request&, httplib::Response& res) {
                res.set_content(kTonePage, "text/html");
            });
        }
        server.server().Get("/log", [this](const httplib::Request& req, httplib::Response&) {
            std::lock_guard lock(mutex);
            PageLog& page = pages[req.get_param_value("p")];
            // The server answers on several threads: a report may overtake
            // one sent before it. The frame count only grows.
            const int frames = std::stoi(req.get_param_value("f"));
            page.frames = std::max(page.frames, frames);
            if (req.get_param_value("e") == "change") {
                ++page.changes;
                page.state = req.get_param_value("s");
                page.frames_at_change = frames;
            } else {
                ++page.ticks;
                page.audio = req.get_param_value("a");
            }
        });
        server.Start();
        folder = MakeProgramFolder(dir.path(), ZELVANE_TROBELIX,
                                   "[qzta]\nstart=1\n[hosts]\nportal=" + server.Host() + "\n");
    }

    void TearDown() override {
        launcher.reset();
        EXPECT_TRUE(PumpUntil([&] { return HostsRunningFrom(folder) == 0; }, 30000));
    }

    // The launcher with the real portal dialog; its game window, when asked
    // for, with the real host and real pop-ups.
    void StartLauncher() {
        CMainWnd::Options options;
        options.module_dir = folder + "/";
        options.peers = FakePeers(log);
        options.peers.make_portal = RealPortals();
        options.peers.make_game = RealGameWindows(TestWebEngine());
        launcher = std::make_unique<CMainWnd>(std::move(options));
        launcher->show();
        ASSERT_TRUE(PumpUntil([&] { return launcher->signin()->m_bPageLoading == 0; }, 15000));
    }

    CVavorGame& OpenGame() {
        launcher->SetGameMaximized(false);
        launcher->SetPayUrl(server.Url("/pay/"));
        launcher->OpenGame({.address = server.Url("/play/"), .server_name = "星辉一区"});
        auto* game = static_cast<CVavorGame*>(LauncherPeer::game(*launcher));
        EXPECT_TRUE(PumpUntil([&] { return game->GameViewEmbedded(); }, 15000));
        return *game;
    }

    // The log of the page at `path`.
    PageLog Log(const std::string& path = "/play/") {
        std::lock_guard lock(mutex);
        return pages[path];
    }

    // The page at `path` draws its frames, shown. A page may start hidden,
    // as the portal's does while it loads, and be shown after.
    bool Drawing(const std::string& path) {
        return PumpUntil(
            [&] {
                const PageLog page = Log(path);
                return page.frames > 10 && page.state != "hidden";
            },
            15000);
    }

    // The page at `path` has seen `changes` visibilitychange events, the last
    // to `state`.
    ::testing::AssertionResult SawChange(const std::string& path, int changes,
                                         const std::string& state) {
        const bool seen = PumpUntil(
            [&] {
                const PageLog page = Log(path);
                return page.changes == changes && page.state == state;
            },
            10000);
        if (seen) return ::testing::AssertionSuccess();
        const PageLog page = Log(path);
        return ::testing::AssertionFailure()
               << path << " saw " << page.changes << " changes, the last to \"" << page.state
               << "\", " << page.ticks << " reports";
    }

    TempDir dir;
    std::string folder;
    // Before the server, whose threads write them until it is gone.
    std::mutex mutex;
    std::map<std::string, PageLog> pages;
    HttpTestServer server;
    PeerLog log;
    std::unique_ptr<CMainWnd> launcher;
};

TEST_F(BossSilence, GamePageFallsSilentAndStillWhileHiddenAndComesBackAsItWas) {
    StartLauncher();
    CVavorGame& game = OpenGame();
    // The page draws, and plays once clicked.
    ASSERT_TRUE(Drawing("/play/"));
    int changes = Log().changes;
    const ScreenRect view = ViewRectIn(*XRect(game));
    XMoveTo(view.x + view.width / 2, view.y + view.height / 2);
    XClickAt(view.x + view.width / 2, view.y + view.height / 2);
    ASSERT_TRUE(PumpUntil([&] { return game.GamePageSound().playing; }, 15000)) << Log().audio;
    EXPECT_FALSE(game.GamePageSound().muted);

    LauncherPeer::PressBossKey(*launcher);
    ASSERT_FALSE(game.get_visible());
    ASSERT_TRUE(SawChange("/play/", ++changes, "hidden"));
    EXPECT_TRUE(PumpUntil([&] { return game.GamePageSound().muted; }, 10000));
    // No frame is drawn while hidden: a few reports later the count stands
    // where it stood when the page learnt it was hidden.
    const int ticks = Log().ticks;
    ASSERT_TRUE(PumpUntil([&] { return Log().ticks >= ticks + 3; }, 15000));
    EXPECT_LE(Log().frames - Log().frames_at_change, 1);

    LauncherPeer::PressBossKey(*launcher);
    ASSERT_TRUE(game.get_visible());
    ASSERT_TRUE(SawChange("/play/", ++changes, "visible"));
    EXPECT_TRUE(PumpUntil([&] { return !game.GamePageSound().muted; }, 10000));
    const int shown_at = Log().frames_at_change;
    EXPECT_TRUE(PumpUntil([&] { return Log().frames > shown_at + 10; }, 10000));
    EXPECT_TRUE(PumpUntil([&] { return game.GamePageSound().playing; }, 10000));
}

TEST_F(BossSilence, PopupFallsSilentWithTheGameAndKeepsThePlayersOwnMute) {
    StartLauncher();
    CVavorGame& game = OpenGame();
    game.popups().OnPayButton(game.Width());
    ASSERT_NE(game.popups().pay(), nullptr);
    WebKitWebView* pay = static_cast<CWebPopup*>(game.popups().pay())->browser().view();
    ASSERT_TRUE(Drawing("/pay/"));

    int changes = Log("/pay/").changes;
    for (const bool player_muted : {false, true}) {
        SCOPED_TRACE(player_muted ? "muted by the player" : "with its sound");
        webkit_web_view_set_is_muted(pay, player_muted);
        LauncherPeer::PressBossKey(*launcher);
        ASSERT_FALSE(game.get_visible());
        EXPECT_TRUE(webkit_web_view_get_is_muted(pay));
        EXPECT_TRUE(SawChange("/pay/", ++changes, "hidden"));
        LauncherPeer::PressBossKey(*launcher);
        ASSERT_TRUE(game.get_visible());
        EXPECT_EQ(webkit_web_view_get_is_muted(pay), player_muted);
        EXPECT_TRUE(SawChange("/pay/", ++changes, "visible"));
    }
}

TEST_F(BossSilence, LauncherPageFallsSilentWhileHidden) {
    StartLauncher();
    WebKitWebView* portal =
        static_cast<CWebDlg*>(LauncherPeer::portal(*launcher))->browser()->view();
    const std::string path = "/game/s/qzta/";
    ASSERT_TRUE(Drawing(path));
    int changes = Log(path).changes;
    LauncherPeer::PressBossKey(*launcher);
    ASSERT_FALSE(launcher->get_visible());
    EXPECT_TRUE(webkit_web_view_get_is_muted(portal));
    EXPECT_TRUE(SawChange(path, ++changes, "hidden"));
    LauncherPeer::PressBossKey(*launcher);
    ASSERT_TRUE(launcher->get_visible());
    EXPECT_FALSE(webkit_web_view_get_is_muted(portal));
    EXPECT_TRUE(SawChange(path, ++changes, "visible"));
}

}  // namespace
}  // namespace zelvane
