#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "LauncherDoubles.h"
#include "LauncherPeer.h"
#include "UiTest.h"
#include "WebTest.h"
#include "app/CMainWnd.h"
#include "browser/CServiceChat.h"
#include "browser/CWebDlg.h"
#include "browser/CWebPopup.h"
#include "common/TempDir.h"
#include "common/TestServers.h"
#include "platform/OpenUri.h"

namespace zelvane {
namespace {

using namespace zelvane::testing;

// The portal's pages, counting what they were asked for. `port` is the
// server's, for the links to the other origin (localhost).
class PortalPages {
public:
    void AddTo(httplib::Server& s, const int& port) {
        s.Get("/game/s/qzta/", [this, &port](const httplib::Request& req, httplib::Response& res) {
            Count(sign_in_targets, req.target);
            const std::string other = "http://localhost:" + std::to_string(port);
            // The page keeps what it saw in the tab's session storage, so that
            // a reload cannot hide it; it reloads itself on F5 as the browser
            // control of old did.
            res.set_content(
                "<html><body style='margin:0'>"
                "<input id=account autofocus style='display:block;height:40px'>"
                "<a id=web target=_blank href='/play/?client=1&s=9' "
                "style='display:block;height:60px;background:#00c'>web</a>"
                "<a id=help target=_blank href='" +
                    other +
                    "/help' "
                    "style='display:block;height:60px;background:#c00'>help</a>"
                    "<a id=quick href='/play/?client%20=%201&s=9' "
                    "style='display:block;height:60px;background:#0c0'>quick</a>"
                    "<script>"
                    "sessionStorage.loads = Number(sessionStorage.loads || 0) + 1;"
                    "addEventListener('keydown', (e) => {"
                    "  sessionStorage.keys = (sessionStorage.keys || '') + e.key + ',';"
                    "  if (e.key === 'F5') location.reload(); });"
                    "</script></body></html>",
                "text/html");
        });
        s.Get("/play/", [this](const httplib::Request& req, httplib::Response& res) {
            Count(play_targets, req.target);
            res.set_content("<html><body>game</body></html>", "text/html");
        });
        // A page of another origin that sends the whole window to the portal's
        // quick entry.
        s.Get("/frame-top", [&port](const httplib::Request&, httplib::Response& res) {
            res.set_content("<script>top.location = 'http://127.0.0.1:" + std::to_string(port) +
                                "/play/?client%20=%201&from=frame';</script>",
                            "text/html");
        });
    }

    size_t SignIns() {
        std::lock_guard lock(mutex);
        return sign_in_targets.size();
    }
    bool Played(const std::string& part) {
        std::lock_guard lock(mutex);
        for (const auto& t : play_targets) {
            if (t.find(part) != std::string::npos) return true;
        }
        return false;
    }
    size_t Plays() {
        std::lock_guard lock(mutex);
        return play_targets.size();
    }

    std::mutex mutex;
    std::vector<std::string> sign_in_targets, play_targets;

private:
    void Count(std::vector<std::string>& list, const std::string& target) {
        std::lock_guard lock(mutex);
        list.push_back(target);
    }
};

// A launcher with the real portal dialog, its portal host set in static.ini.
class PortalFixture : public ::testing::Test {
protected:
    // An empty host: static.ini names none.
    void StartLauncher(const std::string& portal_host) {
        WriteFile(dir.File("static.ini"),
                  "[qzta]\nfilename=123_7.exe\n" +
                      (portal_host.empty() ? "" : "[hosts]\nportal=" + portal_host + "\n"));
        SetUriOpener([this](const std::string& uri) { opened.push_back(uri); });

        CMainWnd::Options options;
        options.module_dir = dir.path() + "/";
        options.peers = FakePeers(log);
        options.peers.make_portal = RealPortals();
        options.peers.prestart_game_view = [this]() { ++prestarts; };
        options.peers.make_game = [this, make = options.peers.make_game](IGameHost& w,
                                                                         const GameInfo& game) {
            if (on_make_game) on_make_game();
            return make(w, game);
        };
        launcher = std::make_unique<CMainWnd>(std::move(options));
        launcher->show();
        // Made once the face is on screen, hidden until its page has loaded.
        ASSERT_TRUE(PumpUntil([&] { return LauncherPeer::portal(*launcher) != nullptr; }));
        dlg = static_cast<CWebDlg*>(LauncherPeer::portal(*launcher));
        if (launcher->signin()->m_bPageLoading == 1) {
            EXPECT_FALSE(dlg->widget().get_visible());
        }
        ASSERT_TRUE(PumpUntil([&] { return launcher->signin()->m_bPageLoading == 0; }, 15000));
        EXPECT_TRUE(dlg->widget().get_visible());
    }

    void TearDown() override {
        launcher.reset();
        SetUriOpener(nullptr);
    }

    WebKitWebView* view() { return dlg->browser()->view(); }
    std::string Eval(const std::string& js) { return EvalJs(view(), js); }
    std::string Uri() {
        const char* uri = webkit_web_view_get_uri(view());
        return uri ? uri : "";
    }
    bool Shows(const std::string& part) {
        return !webkit_web_view_is_loading(view()) && Uri().find(part) != std::string::npos;
    }

    // Clicks the page's element through XTEST, as a player would, once the
    // dialog has its place on the launcher.
    void ClickOn(const std::string& selector) {
        ASSERT_TRUE(PumpUntil([&] { return dlg->widget().get_allocated_width() == 700; }));
        ASSERT_TRUE(XClickElement(*launcher, view(), selector)) << selector;
    }

    TempDir dir;
    std::vector<std::string> opened;
    PeerLog log;
    std::unique_ptr<CMainWnd> launcher;
    CWebDlg* dlg = nullptr;
    int prestarts = 0;
    // Runs as the launcher makes the game window.
    std::function<void()> on_make_game;
};

class PortalDialog : public PortalFixture {
protected:
    void SetUp() override {
        pages.AddTo(server.server(), port);
        port = server.port();
        server.Start();
        StartLauncher(server.Host());
    }

    std::string SignInUrl() { return server.Url("/game/s/qzta/?uid=123&suid=7"); }
    std::string Other(const std::string& path) {
        return "http://localhost:" + std::to_string(port) + path;
    }

    PortalPages pages;
    int port = 0;
    HttpTestServer server;
};

TEST_F(PortalDialog, LoadsTheSignInPageOfThePlayer) {
    ASSERT_EQ(pages.SignIns(), 1u);
    EXPECT_EQ(pages.sign_in_targets[0], "/game/s/qzta/?uid=123&suid=7");
    ASSERT_TRUE(PumpUntil([&] { return dlg->widget().get_allocated_width() == 700; }));
    int x = -1, y = -1;
    dlg->widget().translate_coordinates(*launcher, 0, 0, x, y);
    EXPECT_EQ(x, 409);
    EXPECT_EQ(y, 230);
    EXPECT_EQ(dlg->widget().get_allocated_width(), 700);
    EXPECT_EQ(dlg->widget().get_allocated_height(), 430);
}

TEST_F(PortalDialog, PageCommandsReachTheLauncher) {
    Eval("window.external.WD_JAPI('openPay', 'http://pay.test/p?x=1')");
    EXPECT_EQ(launcher->signin()->m_strPayUrl, "http://pay.test/p?x=1");
    Eval("window.external.WD_JAPI('ShowBindBtn')");
    EXPECT_EQ(launcher->signin()->m_bPromoFlag, 0);

    // The page is answered first; the game window follows.
    std::string page_during_make;
    on_make_game = [&] { page_during_make = EvalJs(view(), "'free'", 3000); };
    Eval("window.external.WD_JAPI('OpenGame', 'http://game.test/?s=1|1|星辉一区')");
    ASSERT_TRUE(PumpUntil([&] { return log.games_made == 1; }));
    // Not made inside the page's call, where the page would hang meanwhile.
    EXPECT_EQ(page_during_make, "free");
    EXPECT_EQ(log.game_address, "http://game.test/?s=1");
    EXPECT_EQ(launcher->signin()->m_strServerName, "星辉一区");
    EXPECT_FALSE(launcher->get_visible());

    Eval("window.external.WD_JAPI('ShowIM', 'a|b|c|d|e|f|g|')");
    ASSERT_TRUE(PumpUntil([&] { return log.calls.size() >= 2; }));
    EXPECT_EQ(log.calls.back(), "service a|b|c|d|e|f|g|");

    // Leaving the game reloads the sign-in page.
    launcher->PostCloseGame();
    EXPECT_TRUE(PumpUntil([&] { return pages.SignIns() == 2; }));
    EXPECT_TRUE(launcher->get_visible());
}

TEST_F(PortalDialog, ClientMarkerNavigationOpensTheGameAndGoesOn) {
    Eval("location.href = '/play/?client = 1&s=3'");
    ASSERT_TRUE(PumpUntil([&] { return log.games_made == 1; }));
    EXPECT_NE(log.game_address.find("/play/?client"), std::string::npos);
    EXPECT_TRUE(PumpUntil([&] { return pages.Played("s=3"); }));
}

TEST_F(PortalDialog, QuickEntryOpensOneGameThatClosesForGood) {
    ClickOn("#quick");
    ASSERT_TRUE(PumpUntil([&] { return log.games_made == 1; }));
    EXPECT_EQ(log.game_address, server.Url("/play/?client%20=%201&s=9"));
    ASSERT_TRUE(PumpUntil([&] { return Shows("/play/"); }));

    // Closing the game reloads the page the portal shows: the quick entry.
    launcher->PostCloseGame();
    ASSERT_TRUE(PumpUntil([&] { return pages.Plays() == 2 && Shows("/play/"); }));
    EXPECT_EQ(log.games_made, 1);
    EXPECT_TRUE(launcher->get_visible());
    EXPECT_TRUE(dlg->widget().get_visible());

    // Nor does a move through the history open it again.
    Eval("history.back()");
    ASSERT_TRUE(PumpUntil([&] { return Shows("/game/s/qzta/"); }));
    Eval("history.forward()");
    ASSERT_TRUE(PumpUntil([&] { return Shows("/play/"); }));
    EXPECT_EQ(log.games_made, 1);
    EXPECT_TRUE(launcher->get_visible());
}

TEST_F(PortalDialog, OnlyThePortalPageItselfOpensTheGameByAddress) {
    struct {
        const char* what;
        std::string script;
        std::string loaded;  // where the page or its frame arrives
    } cases[] = {
        {"a frame of the portal loads a quick entry",
         "const f = document.createElement('iframe'); f.src = '/play/?client%20=%201&f=1';"
         "f.onload = () => document.title = 'frame loaded'; document.body.appendChild(f);",
         ""},
        {"the page goes to a quick entry of another origin",
         "location.href = '" + Other("/play/?client%20=%201&o=1") + "'", "o=1"},
        {"a frame of another origin sends the whole page to the quick entry",
         "const f = document.createElement('iframe'); f.src = '" + Other("/frame-top") +
             "';"
             "document.body.appendChild(f);",
         "from=frame"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dlg->browser()->Navigate(SignInUrl());
        ASSERT_TRUE(PumpUntil([&] { return Shows("/game/s/qzta/"); }));
        Eval(c.script);
        if (c.loaded.empty()) {
            ASSERT_TRUE(PumpUntil([&] { return Eval("document.title") == "frame loaded"; }));
            EXPECT_TRUE(pages.Played("f=1"));
        } else {
            ASSERT_TRUE(PumpUntil([&] { return Shows(c.loaded); }));
        }
        EXPECT_EQ(log.games_made, 0);
        EXPECT_TRUE(launcher->get_visible());
    }
}

TEST_F(PortalDialog, NewWindowsGoToTheDefaultBrowserButAGameOpensNothing) {
    ClickOn("#web");   // target=_blank, client=1
    ClickOn("#help");  // an ordinary site, handled after the game's
    ASSERT_TRUE(PumpUntil([&] { return !opened.empty(); }));
    EXPECT_EQ(opened, std::vector<std::string>{Other("/help")});
    EXPECT_EQ(log.games_made, 0);
    EXPECT_NE(Uri().find("/game/s/qzta/"), std::string::npos);

    // Only web addresses leave for the default browser.
    opened.clear();
    SetUriOpener(nullptr);
    EXPECT_FALSE(OpenInDefaultBrowser("file:///etc/passwd"));
    EXPECT_FALSE(OpenInDefaultBrowser("javascript:alert(1)"));
}

TEST_F(PortalDialog, ThePlayersFirstMoveOverThePageGetsOneGameViewHostReady) {
    int x = 0, y = 0;
    WindowOrigin(*launcher, x, y);
    // Over the page, which keeps the pointer's events to itself.
    XMoveTo(x + 500, y + 300);
    XMoveTo(x + 520, y + 320);
    ASSERT_TRUE(PumpUntil([&] { return prestarts == 1; }));
    XMoveTo(x + 540, y + 340);
    XClickAt(x + 560, y + 350);
    ASSERT_TRUE(XMarker(*launcher));
    EXPECT_EQ(prestarts, 1);

    // The sign-in page, shown again after a game, asks for one again at the
    // player's next move.
    Eval("window.external.WD_JAPI('OpenGame', 'http://game.test/?s=1|1|星辉一区')");
    ASSERT_TRUE(PumpUntil([&] { return log.games_made == 1; }));
    launcher->PostCloseGame();
    ASSERT_TRUE(
        PumpUntil([&] { return pages.SignIns() == 2 && launcher->signin()->m_bPageLoading == 0; }));
    ASSERT_TRUE(PumpUntil([&] { return launcher->get_visible(); }));
    XMoveTo(x + 500, y + 300);
    ASSERT_TRUE(PumpUntil([&] { return prestarts == 2; }));
}

TEST_F(PortalDialog, AKilledPageShowsOurPageAndComesBackUntilItCrashesTooOften) {
    auto kill_page = [&] {
        std::vector<int> pids;
        if (!PumpUntil([&] { return !(pids = WebProcessesOf(::getpid())).empty(); }, 15000)) {
            return false;
        }
        for (int pid : pids) ::kill(pid, SIGKILL);
        return true;
    };
    auto title = [&] {
        const char* t = webkit_web_view_get_title(view());
        return std::string(t ? t : "");
    };
    for (size_t crash = 1; crash <= 2; ++crash) {
        ASSERT_TRUE(kill_page());
        // Our page, then the sign-in page again by itself.
        ASSERT_TRUE(PumpUntil([&] { return pages.SignIns() == crash + 1; }, 15000));
        ASSERT_TRUE(PumpUntil([&] { return Shows("/game/s/qzta/"); }, 15000));
    }
    ASSERT_TRUE(kill_page());
    ASSERT_TRUE(PumpUntil([&] { return title() == "游戏平台页面已停止运行"; }, 15000));
    // The third within a minute: it waits for the player's retry.
    EXPECT_FALSE(dlg->ReloadAfterCrashPending());
    EXPECT_EQ(pages.SignIns(), 3u);
    ClickOn("#retry");
    EXPECT_TRUE(PumpUntil([&] { return pages.SignIns() == 4; }, 15000));
}

// The game window's pages join the sign-in page's web process. Killing it
// brings the sign-in page back and lets the pop-up and the chat go, so that
// the next ones are made in a live process; once the portal's page is gone,
// a pop-up starts a process of its own.
TEST_F(PortalDialog, PopupsShareTheSignInPagesProcessAndGoWithIt) {
    int popup_ended = 0, chat_closes = 0;
    WebPopupOptions popup_options;
    popup_options.address = server.Url("/play/");
    popup_options.width = 200;
    popup_options.height = 100;
    popup_options.on_ended = [&] { ++popup_ended; };
    auto popup = std::make_unique<CWebPopup>(TestWebEngine(), popup_options);
    ServiceChatOptions chat_options;
    chat_options.link = server.Url("/play/");
    chat_options.on_close = [&] { ++chat_closes; };
    auto chat = std::make_unique<CServiceChat>(TestWebEngine(), std::move(chat_options));
    ASSERT_TRUE(WaitLoaded(popup->browser().view(), "/play/"));
    ASSERT_TRUE(WaitLoaded(chat->browser().view(), "/play/"));
    std::vector<int> processes;
    ASSERT_TRUE(PumpUntil([&] { return !(processes = WebProcessesOf(::getpid())).empty(); }));
    ASSERT_EQ(processes.size(), 1u);
    EXPECT_EQ(webkit_web_view_get_context(popup->browser().view()),
              webkit_web_view_get_context(view()));

    ::kill(processes[0], SIGKILL);
    EXPECT_TRUE(PumpUntil([&] { return popup_ended == 1 && chat_closes == 1; }, 15000));
    EXPECT_TRUE(PumpUntil([&] { return pages.SignIns() == 2 && Shows("/game/s/qzta/"); }, 15000));
    popup.reset();
    chat.reset();

    // A pop-up made now joins the sign-in page's new process.
    popup = std::make_unique<CWebPopup>(TestWebEngine(), popup_options);
    ASSERT_TRUE(WaitLoaded(popup->browser().view(), "/play/"));
    EXPECT_TRUE(PumpUntil([&] { return WebProcessesOf(::getpid()).size() == 1; }));

    // Without the portal's page the next one has a process of its own, and
    // the one made before keeps the process it shared.
    dlg->Close();
    auto own = std::make_unique<CWebPopup>(TestWebEngine(), popup_options);
    ASSERT_TRUE(WaitLoaded(own->browser().view(), "/play/"));
    EXPECT_TRUE(PumpUntil([&] { return WebProcessesOf(::getpid()).size() == 2; }));
    EXPECT_EQ(EvalJs(popup->browser().view(), "1 + 1"), "2");
    EXPECT_EQ(popup_ended, 1);
}

TEST_F(PortalDialog, ThePlayerTypesTheAccountNameWithoutClickingFirst) {
    launcher->present();
    ASSERT_TRUE(PumpUntil([&] { return launcher->is_active(); }));
    // The page itself has the focus, and in it the field that asked for it.
    ASSERT_TRUE(PumpUntil([&] { return Eval("document.hasFocus()") == "true"; }));
    EXPECT_EQ(Eval("document.activeElement.id"), "account");
    XKey(GDK_KEY_a);
    XKey(GDK_KEY_b);
    ASSERT_TRUE(PumpUntil([&] { return Eval("document.getElementById('account').value") == "ab"; }))
        << Eval("document.getElementById('account').value");
}

TEST_F(PortalDialog, KeysOfTheDialog) {
    ClickOn("#account");
    ASSERT_TRUE(PumpUntil([&] { return Eval("document.activeElement.id") == "account"; }));
    // F5 never reaches the page (which would reload itself); the key after it
    // does, so F5 has been handled by then.
    XKey(GDK_KEY_F5);
    XKey(GDK_KEY_a);
    ASSERT_TRUE(
        PumpUntil([&] { return Eval("sessionStorage.keys").find("a,") != std::string::npos; }));
    EXPECT_EQ(Eval("sessionStorage.keys"), "a,");
    EXPECT_EQ(Eval("sessionStorage.loads"), "1");
    EXPECT_EQ(pages.SignIns(), 1u);

    // Alt+F4 asks; Cancel keeps everything.
    MessageBoxScript boxes(MbResult::kCancel);
    XKey(GDK_KEY_F4, {GDK_KEY_Alt_L});
    ASSERT_TRUE(PumpUntil([&] { return !boxes.asked().empty(); }));
    EXPECT_EQ(boxes.asked()[0].text, "确定要退出吗？");
    ASSERT_TRUE(XMarker(*launcher));
    EXPECT_EQ(boxes.asked().size(), 1u);
    EXPECT_TRUE(launcher->get_visible());
    EXPECT_TRUE(LauncherPeer::portal(*launcher));
}

// A portal server that comes up on a port chosen before, once the test wants
// it.
class LateServer {
public:
    explicit LateServer(PortalPages& pages) {
        pages.AddTo(m_server, m_port);
        // The engine's idle keep-alive connection must not hold the stop.
        m_server.set_keep_alive_timeout(1);
    }
    ~LateServer() {
        if (!m_thread.joinable()) return;
        while (!m_server.is_running() && !m_returned) std::this_thread::yield();
        m_server.stop();
        m_thread.join();
    }
    bool Start(int port) {
        m_port = port;
        if (!m_server.bind_to_port("127.0.0.1", port)) return false;
        m_thread = std::thread([this] {
            m_server.listen_after_bind();
            m_returned = true;
        });
        return true;
    }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::atomic<bool> m_returned{false};
    std::thread m_thread;
};

class PortalOffline : public PortalFixture {
protected:
    PortalPages pages;
    LateServer server{pages};
};

TEST_F(PortalOffline, SaysSoInItsOwnPageAndRetriesTheSignIn) {
    // Nothing listens on the port: every connection is refused.
    auto refusing = std::make_unique<RefusingPort>();
    const int port = refusing->port();
    StartLauncher("127.0.0.1:" + std::to_string(port));
    const std::string sign_in =
        "http://127.0.0.1:" + std::to_string(port) + "/game/s/qzta/?uid=123&suid=7";
    ASSERT_TRUE(PumpUntil([&] { return Shows(sign_in) && Eval("document.title") != ""; }));
    EXPECT_EQ(Uri(), sign_in);
    EXPECT_EQ(Eval("document.title"), "无法连接到游戏平台");
    EXPECT_NE(Eval("document.body.innerText").find("登录页面暂时无法打开"), std::string::npos);
    EXPECT_EQ(Eval("document.getElementById('retry').textContent"), "重试");
    // The skin's night blue, not the engine's white.
    int x = 0, y = 0;
    WindowOrigin(*launcher, x, y);
    EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(x + 409 + 5, y + 230 + 5) == 0x0b1530; }))
        << std::hex << ScreenPixel(x + 409 + 5, y + 230 + 5);

    // The reload after a game closes tries the sign-in page again, and says
    // so again while the portal is still away.
    Eval("window.before = 1");
    launcher->PostCloseGame();
    ASSERT_TRUE(PumpUntil([&] {
        return Shows(sign_in) && Eval("typeof window.before") == "undefined" &&
               Eval("document.title") == "无法连接到游戏平台";
    }));

    refusing.reset();
    ASSERT_TRUE(server.Start(port));
    ClickOn("#retry");
    ASSERT_TRUE(PumpUntil([&] { return pages.SignIns() == 1 && Shows(sign_in); }));
    EXPECT_EQ(pages.sign_in_targets[0], "/game/s/qzta/?uid=123&suid=7");
    ASSERT_TRUE(PumpUntil([&] { return Eval("sessionStorage.loads") == "1"; }));
    EXPECT_EQ(log.games_made, 0);
}

TEST_F(PortalOffline, APortTheEngineRefusesSaysSoToo) {
    // Port 1 is on the engine's list of ports it never connects to: a host
    // setting naming one is as unreachable as a server that is down.
    StartLauncher("127.0.0.1:1");
    ASSERT_TRUE(PumpUntil([&] { return Eval("document.title") == "无法连接到游戏平台"; }));
    EXPECT_TRUE(LauncherPeer::portal(*launcher)->widget().get_visible());
}

// A client whose static.ini names no portal takes nothing on the loopback
// port for one: it says so in a page of its own, and no page is heard.
TEST_F(PortalFixture, WithoutAPortalItSaysSoAndTrustsNoPage) {
    StartLauncher("");
    EXPECT_EQ(launcher->hosts().portal, "");
    EXPECT_EQ(Eval("document.title"), "未设置游戏平台地址");
    EXPECT_EQ(Uri(), "about:blank");
    EXPECT_TRUE(dlg->widget().get_visible());
    Eval("window.external.WD_JAPI('OpenGame', 'http://game.test/?s=1|1|星辉一区')");
    Eval("window.external.WD_JAPI('openPay', 'http://pay.test/p')");
    Eval("window.external.WD_JAPI('ShowBindBtn')");
    EXPECT_EQ(Eval("window.external.WD_JAPI('getApiVersion')"), "1");
    EXPECT_EQ(log.games_made, 0);
    EXPECT_EQ(launcher->signin()->m_strPayUrl, "");
    EXPECT_EQ(launcher->signin()->m_bPromoFlag, 1);

    // The reload after a game closes shows the same page again.
    Eval("window.before = 1");
    launcher->PostCloseGame();
    EXPECT_TRUE(PumpUntil([&] {
        return Eval("typeof window.before") == "undefined" &&
               Eval("document.title") == "未设置游戏平台地址";
    }));
}

}  // namespace
}  // namespace zelvane
