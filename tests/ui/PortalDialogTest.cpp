#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "LauncherDoubles.h"
#include "TempDir.h"
#include "UiTest.h"
#include "WebTest.h"
#include "app/CMainWnd.h"
#include "browser/CWebDlg.h"
#include "net/TestServers.h"
#include "platform/OpenUri.h"

namespace zelvane {
namespace {

using namespace zelvane::testing;

// A portal of the test's own, counting what it was asked for.
class PortalDialog : public ::testing::Test {
protected:
    void SetUp() override {
        auto& s = server.server();
        s.Get("/game/s/qzta/", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(mutex);
                sign_in_targets.push_back(req.target);
            }
            res.set_content("<html><body style='margin:0'>"
                            "<a id=web target=_blank href='/play/?client=1&s=9' "
                            "style='display:block;height:100px;background:#00c'>web</a>"
                            "<a id=help target=_blank href='http://localhost:" +
                                std::to_string(server.port()) +
                                "/help' style='display:block;height:100px;background:#c00'>help</a>"
                                "<input id=i></body></html>",
                            "text/html");
        });
        s.Get("/play/", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            play_targets.push_back(req.target);
            res.set_content("<html><body>game</body></html>", "text/html");
        });
        server.Start();
        WriteFile(dir.File("static.ini"), "[qzta]\nfilename=123_7.exe\n[hosts]\nportal=" +
                                              server.Host() + "\n");
        SetUriOpener([this](const std::string& uri) { opened.push_back(uri); });

        CMainWnd::Options options;
        options.module_dir = dir.path() + "/";
        options.peers = FakePeers(log);
        options.peers.make_portal = [](CMainWnd& w) -> std::unique_ptr<IPortalDialog> {
            return std::make_unique<CWebDlg>(w, ReadPortalHosts(w.m_strIniPath));
        };
        launcher = std::make_unique<CMainWnd>(std::move(options));
        launcher->show();
        // Made once the face is on screen, hidden until its page has loaded.
        ASSERT_TRUE(PumpUntil([&] { return launcher->m_pPortalDlg != nullptr; }));
        dlg = static_cast<CWebDlg*>(launcher->m_pPortalDlg.get());
        if (launcher->m_bPageLoading == 1) {
            EXPECT_FALSE(dlg->widget().get_visible());
        }
        ASSERT_TRUE(PumpUntil([&] { return launcher->m_bPageLoading == 0; }, 15000));
        EXPECT_TRUE(dlg->widget().get_visible());
    }

    void TearDown() override {
        launcher.reset();
        SetUriOpener(nullptr);
    }

    WebKitWebView* view() { return dlg->browser()->view(); }
    std::string Eval(const std::string& js) { return EvalJs(view(), js); }
    size_t SignIns() {
        std::lock_guard lock(mutex);
        return sign_in_targets.size();
    }

    TempDir dir;
    HttpTestServer server;
    std::mutex mutex;
    std::vector<std::string> sign_in_targets, play_targets;
    std::vector<std::string> opened;
    PeerLog log;
    std::unique_ptr<CMainWnd> launcher;
    CWebDlg* dlg = nullptr;
};

TEST_F(PortalDialog, LoadsTheSignInPageOfThePlayer) {
    ASSERT_EQ(SignIns(), 1u);
    EXPECT_EQ(sign_in_targets[0], "/game/s/qzta/?uid=123&suid=7");
    PumpUntil([&] { return dlg->widget().get_allocated_width() == 700; });
    int x = -1, y = -1;
    dlg->widget().translate_coordinates(*launcher, 0, 0, x, y);
    EXPECT_EQ(x, 409);
    EXPECT_EQ(y, 230);
    EXPECT_EQ(dlg->widget().get_allocated_width(), 700);
    EXPECT_EQ(dlg->widget().get_allocated_height(), 430);
}

TEST_F(PortalDialog, PageCommandsReachTheLauncher) {
    Eval("window.external.WD_JAPI('openPay', 'http://pay.test/p?x=1')");
    EXPECT_EQ(launcher->m_strPayUrl, "http://pay.test/p?x=1");
    Eval("window.external.WD_JAPI('ShowBindBtn')");
    EXPECT_EQ(launcher->m_bPromoFlag, 0);

    Eval("window.external.WD_JAPI('OpenGame', 'http://game.test/?s=1|1|星辉一区')");
    // Sent: done by the time the script goes on.
    EXPECT_EQ(launcher->m_strGameUrl, "http://game.test/?s=1");
    EXPECT_EQ(launcher->m_strServerName, "星辉一区");
    EXPECT_EQ(log.games_made, 1);
    EXPECT_FALSE(launcher->get_visible());

    Eval("window.external.WD_JAPI('ShowIM', 'a|b|c|d|e|f|g|')");
    EXPECT_EQ(launcher->m_strImText, "a|b|c|d|e|f|g|");
    PumpUntil([&] { return log.calls.size() >= 2; });
    EXPECT_EQ(log.calls.back(), "service a|b|c|d|e|f|g|");

    // Leaving the game reloads the sign-in page.
    launcher->PostCloseGame();
    EXPECT_TRUE(PumpUntil([&] { return SignIns() == 2; }));
    EXPECT_TRUE(launcher->get_visible());
}

TEST_F(PortalDialog, ClientMarkerNavigationOpensTheGameAndGoesOn) {
    Eval("location.href = '/play/?client = 1&s=3'");
    ASSERT_TRUE(PumpUntil([&] { return log.games_made == 1; }));
    EXPECT_NE(launcher->m_strGameUrl.find("/play/?client"), std::string::npos);
    EXPECT_TRUE(PumpUntil([&] {
        std::lock_guard lock(mutex);
        return !play_targets.empty();
    }));
}

TEST_F(PortalDialog, NewWindowsGoToTheDefaultBrowserOrOnlyStoreTheGame) {
    int x, y;
    launcher->m_strGameUrl = "before";
    WindowOrigin(*launcher, x, y);
    XClickAt(x + 409 + 50, y + 230 + 50);  // target=_blank, client=1
    ASSERT_TRUE(PumpUntil([&] { return launcher->m_strGameUrl != "before"; }));
    EXPECT_EQ(launcher->m_strGameUrl, server.Url("/play/?client=1&s=9"));
    EXPECT_EQ(log.games_made, 0);
    EXPECT_TRUE(opened.empty());

    XClickAt(x + 409 + 50, y + 230 + 150);  // an ordinary site
    ASSERT_TRUE(PumpUntil([&] { return !opened.empty(); }));
    EXPECT_EQ(opened[0], "http://localhost:" + std::to_string(server.port()) + "/help");
    EXPECT_NE(std::string(webkit_web_view_get_uri(view())).find("/game/s/qzta/"), std::string::npos);

    // Only web addresses leave for the default browser.
    opened.clear();
    SetUriOpener(nullptr);
    EXPECT_FALSE(OpenInDefaultBrowser("file:///etc/passwd"));
    EXPECT_FALSE(OpenInDefaultBrowser("javascript:alert(1)"));
}

TEST_F(PortalDialog, KeysOfTheDialog) {
    int x, y;
    WindowOrigin(*launcher, x, y);
    XClickAt(x + 409 + 50, y + 230 + 215);  // into the text field
    PumpIdle();
    // F5 does not reload.
    XKey(GDK_KEY_F5);
    PumpIdle();
    PumpIdle();
    EXPECT_EQ(SignIns(), 1u);
    // Alt+F4 asks; Cancel keeps everything.
    MessageBoxScript boxes(MbResult::kCancel);
    XKey(GDK_KEY_F4, {GDK_KEY_Alt_L});
    ASSERT_TRUE(PumpUntil([&] { return !boxes.asked().empty(); }));
    EXPECT_EQ(boxes.asked()[0].text, "确定要退出吗？");
    EXPECT_TRUE(launcher->get_visible());
    EXPECT_TRUE(launcher->m_pPortalDlg);
}

}  // namespace
}  // namespace zelvane
