/*
 * Checks on the real X screen, under a window manager, that the pay pop-up, the promotion pop-up
 * and the customer-service chat appear above the game page. Open builds a CMainWnd with fake peers
 * but real game windows and engine, then waits for the portal. It then sets the pay URL and the
 * unbound-account state, opens the game, and waits until the game window is on screen and active.
 * Every served page is one plain colour with a send helper for the bridge, so WaitShown can read
 * screen pixels at a pop-up's place and compare them with the pop-up's colour and the game's.
 * TearDown then waits for the hosts running from the folder to end.
 */
#include "common/TestServers.h"  // before any X11 header, whose macros clash with it

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "GameTestKit.h"
#include "LauncherDoubles.h"
#include "LauncherPeer.h"
#include "UiTest.h"
#include "WebTest.h"
#include "app/CMainWnd.h"
#include "browser/CServiceChat.h"
#include "browser/CWebPopup.h"
#include "browser/WebEngine.h"
#include "common/TempDir.h"
#include "game/CVavorGame.h"
#include "game/CustomerService.h"
#include "game/GamePopups.h"
#include "service/RecordingPlugin.h"

namespace zelvane {
namespace {

using namespace zelvane::testing;

// These match the backgrounds the routes in SetUp serve, so screen pixels can tell the pages
// apart.
constexpr uint32_t kGameColour = 0x123456;
constexpr uint32_t kPayColour = 0x2E8B57;
constexpr uint32_t kPromoColour = 0x8B2E6A;
constexpr uint32_t kChatColour = 0x3A5FCD;

// send(c, p) calls the bridge, so a test can close a pop-up with the same command its page would
// send.
std::string Page(const char* colour) {
    return std::string("<html><body style='margin:0;background:") + colour +
           "'><script>function send(c, p) { window.external.WD_JAPI(c, p); }</script>"
           "</body></html>";
}

// The pay and promotion pop-ups and the chat, each a real page in the real
// engine, over the real game view host, under each window manager: what the
// player must see is checked on the screen, where a compositing manager
// could hide a window that reports itself shown.
class DesktopPopups : public ::testing::Test {
protected:
    void SetUp() override {
        // The screen checks need a window manager, and this variable marks a run under one.
        ASSERT_TRUE(std::getenv("ZELVANE_TEST_WM")) << "run under tests/run-test.sh --wm";
        server.server().Get("/play/", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(Page("#123456"), "text/html");
        });
        server.server().Get("/pay/", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(Page("#2e8b57"), "text/html");
        });
        server.server().Get("/game/s/jihuo/", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(Page("#8b2e6a"), "text/html");
        });
        server.server().Get("/chat/", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(Page("#3a5fcd"), "text/html");
        });
        server.server().Get("/", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("1", "text/plain");
        });
        server.Start();
        // The configuration points portal at this server and names separate hosts for pay and
        // service.
        folder = MakeProgramFolder(dir.path(), ZELVANE_TROBELIX,
                                   "[qzta]\nstart=1\n[hosts]\nportal=" + server.Host() +
                                       "\npay=pay.test:81\nservice=svc.test:81\n");
        std::filesystem::copy_file(std::string(ZELVANE_TEST_PLUGINS) + "/full/Ostrelsvc.so",
                                   folder + "/Ostrelsvc.so");
        plugin = std::make_unique<RecordingPlugin>(folder + "/");
    }

    void TearDown() override {
        launcher.reset();
        // Waits up to 30 s after the launcher is gone, until HostsRunningFrom finds no host left
        // running from the folder.
        EXPECT_TRUE(PumpUntil([&] { return HostsRunningFrom(folder) == 0; }, 30000));
    }

    CVavorGame& Open() {
        CMainWnd::Options options;
        options.module_dir = folder + "/";
        options.peers = FakePeers(log);
        web.engine = &TestWebEngine();
        // Every chat is pointed at this server's /chat/, whatever link it was given.
        web.make_chat = [this](ServiceChatOptions chat) -> std::unique_ptr<IServiceChat> {
            chat.link = server.Url("/chat/");
            return std::make_unique<CServiceChat>(TestWebEngine(), std::move(chat));
        };
        options.peers.make_game = RealGameWindows(web);
        launcher = std::make_unique<CMainWnd>(std::move(options));
        launcher->show();
        // Waits for the portal, but its outcome is not asserted.
        PumpUntil([&] { return LauncherPeer::portal(*launcher) != nullptr; });
        launcher->SetGameMaximized(false);
        launcher->AccountNotBound();
        launcher->SetPayUrl(server.Url("/pay/"));
        launcher->OpenGame({.address = server.Url("/play/"), .server_name = "星辉一区"});
        auto* game = static_cast<CVavorGame*>(LauncherPeer::game(*launcher));
        launcher->PassImText("d0|d1|d2|d3|d4|d5|d6|");
        // XRect has a value once the game window is on screen, and is_active additionally needs
        // the window manager to have focused it.
        EXPECT_TRUE(PumpUntil([&] { return XRect(*game).has_value() && game->is_active(); }));
        return *game;
    }

    // Polls for up to 15 s. The game window's screen rectangle is read again on each try, and
    // ShowsAt checks the place within it for the given colour against the game's colour.
    bool WaitShown(CVavorGame& game, const SkinRect& place, uint32_t colour) {
        return PumpUntil(
            [&] {
                const std::optional<ScreenRect> f = XRect(game);
                return f && ShowsAt(*f, place, colour, kGameColour);
            },
            15000);
    }

    TempDir dir;
    std::string folder;
    HttpTestServer server;
    PeerLog log;
    TestWebSession web;
    std::unique_ptr<RecordingPlugin> plugin;
    std::unique_ptr<CMainWnd> launcher;
};

TEST_F(DesktopPopups, PayPromotionAndChatAreSeenAboveTheGamePage) {
    CVavorGame& game = Open();
    ASSERT_TRUE(WaitForGamePage(game, kGameColour));

    ClickIn(game, game.layout().pay);
    // The place follows from the game's width alone. On failure, the pop-up's own screen rectangle
    // is printed.
    ASSERT_TRUE(WaitShown(game, PayPopupPlace(game.Width()), kPayColour))
        << XRect(game.popups().pay()->widget());
    auto* pay = dynamic_cast<CWebPopup*>(game.popups().pay());
    ASSERT_TRUE(pay);
    // The trailing 'sent' gives the script a value to return.
    EvalJs(pay->browser().view(), "send('closedBox'); 'sent'");
    ASSERT_TRUE(PumpUntil([&] { return game.popups().pay() == nullptr; }));

    const SkinRect promotion = PromotionPopupPlace(game.Width(), game.Height());
    // Clicking the bind area opens the promotion pop-up, whose place depends on both the game's
    // width and height.
    ClickIn(game, game.BindRect());
    ASSERT_TRUE(WaitShown(game, promotion, kPromoColour))
        << XRect(game.popups().promotion()->widget());
    auto* promo = dynamic_cast<CWebPopup*>(game.popups().promotion());
    ASSERT_TRUE(promo);
    EvalJs(promo->browser().view(), "send('CloseBindPage', 'close'); 'sent'");
    ASSERT_TRUE(PumpUntil([&] { return game.popups().promotion() == nullptr; }));

    // The service button is clicked only once the service reports its data.
    ASSERT_TRUE(PumpUntil([&] { return game.service().DataPresent(); }));
    ClickIn(game, game.layout().service);
    // The chat's page, below its strip.
    SkinRect chat =
        ServiceChatPlace(game.Width(), game.Height(), CServiceChat::kWidth, CServiceChat::kHeight);
    chat.top += 40;
    // On failure this prints the chat's state, the place and the window, plus the pixel at the
    // place's middle and one just left of it, in hex.
    EXPECT_TRUE(WaitShown(game, chat, kChatColour))
        << "chat open " << game.service().ChatOpen() << " at " << chat.left << "," << chat.top
        << " " << chat.width() << "x" << chat.height() << " in " << XRect(game) << " middle "
        << std::hex
        << ScreenPixel(XRect(game)->x + (chat.left + chat.right) / 2,
                       XRect(game)->y + (chat.top + chat.bottom) / 2)
        << " left "
        << ScreenPixel(XRect(game)->x + chat.left - 1,
                       XRect(game)->y + (chat.top + chat.bottom) / 2);
}

}  // namespace
}  // namespace zelvane
