#include "common/TestServers.h"  // before any X11 header, whose macros clash with it

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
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
#include "browser/CWebDlg.h"
#include "browser/WebEngine.h"
#include "common/TempDir.h"
#include "game/CVavorGame.h"

namespace zelvane {
namespace {

using namespace zelvane::testing;

// The engine stores two thousand cookies one page write at a time, and a
// loaded machine takes its time over that.
constexpr int kHostMs = 60000;

// How many of the cookies the sign-in page sets ("c<n>=v<n>") a Cookie header
// carries, each once and unchanged.
int PortalCookiesIn(const std::string& header, int set) {
    int found = 0;
    for (int i = 0; i < set; ++i) {
        const std::string cookie = "c" + std::to_string(i) + "=v" + std::to_string(i);
        const size_t at = header.find(cookie);
        if (at == std::string::npos) continue;
        const size_t end = at + cookie.size();
        const bool whole =
            (at == 0 || header[at - 1] == ' ') && (end == header.size() || header[end] == ';');
        found += whole ? 1 : 0;
    }
    return found;
}

// The game window over a real launcher with the real portal dialog and the
// real host.
class GameRecovery : public ::testing::Test {
protected:
    void SetUp() override {
        folder = dir.path() + "/Zelvane";
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(ZELVANE_TROBELIX, folder + "/trobelix");
        std::filesystem::permissions(folder + "/trobelix", std::filesystem::perms::owner_all);
    }

    void TearDown() override {
        launcher.reset();
        EXPECT_TRUE(PumpUntil([&] { return HostsRunningFrom(folder) == 0; }, 30000));
    }

    void StartLauncher(const std::string& portal, bool real_portal) {
        WriteFile(folder + "/static.ini", "[qzta]\nstart=1\n[hosts]\nportal=" + portal + "\n");
        CMainWnd::Options options;
        options.module_dir = folder + "/";
        options.peers = FakePeers(log);
        if (real_portal) {
            options.peers.make_portal = RealPortals();
        }
        options.peers.make_game = RealGameWindows(TestWebEngine());
        launcher = std::make_unique<CMainWnd>(std::move(options));
        launcher->show();
        ASSERT_TRUE(PumpUntil([&] { return LauncherPeer::portal(*launcher) != nullptr; }));
        if (real_portal) {
            ASSERT_TRUE(PumpUntil([&] { return launcher->signin()->m_bPageLoading == 0; }, 15000));
        }
    }

    CVavorGame* Game() { return static_cast<CVavorGame*>(LauncherPeer::game(*launcher)); }

    TempDir dir;
    std::string folder;
    PeerLog log;
    std::unique_ptr<CMainWnd> launcher;
};

TEST_F(GameRecovery, TwoThousandPortalCookiesReachTheGamePageWithTheirSameSitePolicy) {
    constexpr int kCookies = 2000;
    // The sign-in page sets more cookies than one channel message holds, and
    // three with each SameSite policy.
    HttpTestServer portal;
    portal.server().Get("/game/s/qzta/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(
            "<html><head><script>"
            "for (let i = 0; i < " +
                std::to_string(kCookies) +
                "; ++i) document.cookie = 'c' + i + '=v' + i + '; path=/';"
                "document.cookie = 'none=1; path=/; SameSite=None';"
                "document.cookie = 'lax=1; path=/; SameSite=Lax';"
                "document.cookie = 'strict=1; path=/; SameSite=Strict';"
                "</script></head><body>sign in</body></html>",
            "text/html");
    });
    portal.Start();
    // The game on the portal's host, whose page asks the portal's host for a
    // picture from another site's page: only a cookie of policy None goes
    // along there.
    std::mutex mutex;
    std::string game_cookies, probe_cookies;
    bool probed = false;
    RawServer game([&](RawConnection& connection) {
        const std::string head = connection.ReadHead();
        std::string cookies;
        for (size_t at = 0; (at = head.find("\r\n", at)) != std::string::npos;) {
            at += 2;
            if (head.compare(at, 8, "Cookie: ") == 0) {
                cookies = head.substr(at + 8, head.find("\r\n", at) - at - 8);
            }
        }
        std::string body;
        {
            std::lock_guard lock(mutex);
            if (head.rfind("GET /play/", 0) == 0) {
                game_cookies = cookies;
            } else if (head.rfind("GET /probe", 0) == 0) {
                probe_cookies = cookies;
                probed = true;
            }
        }
        if (head.rfind("GET /play/", 0) == 0) {
            body =
                "<html><body style='margin:0;background:#123456'><script>"
                "if (location.search == '?away') location = 'http://localhost:" +
                std::to_string(game.port()) + "/site/';</script></body></html>";
        } else if (head.rfind("GET /site/", 0) == 0) {
            body = "<html><body><img src='http://127.0.0.1:" + std::to_string(game.port()) +
                   "/probe'></body></html>";
        }
        connection.Send(
            "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n"
            "Content-Length: " +
            std::to_string(body.size()) + "\r\n\r\n" + body);
    });
    StartLauncher(portal.Host(), true);
    // The page's own cookie writes reach the engine's store a little after the
    // page has run; a player picks a server long after that.
    auto stored = std::make_shared<std::optional<size_t>>(0);
    ASSERT_TRUE(PumpUntil(
        [&] {
            if (!*stored) return false;  // a reading is under way
            if (**stored >= static_cast<size_t>(kCookies) + 3) return true;
            stored->reset();
            TestWebEngine().ReadCookies(
                "http://" + portal.Host() + "/",
                [stored](std::vector<HttpCookie> cookies) { *stored = cookies.size(); });
            return false;
        },
        kHostMs));

    launcher->OpenGame({.address = game.Url("/play/?away"), .server_name = "一区"});
    ASSERT_TRUE(PumpUntil(
        [&] {
            std::lock_guard lock(mutex);
            return !game_cookies.empty();
        },
        kHostMs));
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(PortalCookiesIn(game_cookies, kCookies), kCookies);
    }
    // The page moved on to another site, which asked the portal's host for
    // the picture: the policy of each cookie decided what went along.
    ASSERT_TRUE(PumpUntil(
        [&] {
            std::lock_guard lock(mutex);
            return probed;
        },
        kHostMs));
    std::lock_guard lock(mutex);
    EXPECT_NE(probe_cookies.find("none=1"), std::string::npos);
    EXPECT_EQ(probe_cookies.find("lax=1"), std::string::npos);
    EXPECT_EQ(probe_cookies.find("strict=1"), std::string::npos);
}

TEST_F(GameRecovery, AServerPickedWhileAGameRunsBringsThatGameBackUnchanged) {
    HttpTestServer game;
    game.server().Get("/play/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html><body style='background:#123456'></body></html>", "text/html");
    });
    game.Start();
    StartLauncher("127.0.0.1:1", false);
    launcher->OpenGame({.address = game.Url("/play/?s=1"), .server_name = "一区"});
    ASSERT_TRUE(PumpUntil([&] { return Game() && Game()->get_mapped(); }));
    CVavorGame* first = Game();
    // The boss key hides the game, and the launcher is on screen all the
    // same (the notification icon gives back the game itself).
    LauncherPeer::PressBossKey(*launcher);
    ASSERT_FALSE(first->get_visible());
    launcher->show();
    ASSERT_TRUE(launcher->get_visible());

    launcher->OpenGame({.address = game.Url("/play/?s=2"), .server_name = "二区"});
    EXPECT_EQ(Game(), first);
    EXPECT_TRUE(PumpUntil([&] { return first->get_mapped(); }));
    EXPECT_FALSE(launcher->get_visible());
    EXPECT_EQ(launcher->signin()->m_strServerName, "一区");
}

}  // namespace
}  // namespace zelvane
