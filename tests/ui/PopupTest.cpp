#include "common/TestServers.h"  // before any X11 header, whose macros clash with it

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "GameTestKit.h"
#include "LauncherDoubles.h"
#include "LauncherPeer.h"
#include "UiTest.h"
#include "WebTest.h"
#include "app/CMainWnd.h"
#include "browser/CWebPopup.h"
#include "common/TempDir.h"
#include "game/CVavorGame.h"
#include "platform/OpenUri.h"
#include "platform/Screen.h"
#include "platform/UiPost.h"

// X11 last: its macros clash with the toolkit's and the test framework's names.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <gdk/gdkx.h>

namespace zelvane {

namespace testing {
// Emits this file's copy of the shared-pointer release, which is linked ahead
// of every other and, built without the dynamic-type check, is the one the
// engine's script library (built without type information) calls too.
void ReleaseASharedPointer() {
    std::shared_ptr<int> shared = std::make_shared<int>(0);
}
}  // namespace testing

namespace {

using namespace zelvane::testing;

constexpr uint32_t kGameColour = 0x123456;
constexpr uint32_t kPayColour = 0x2E8B57;
constexpr uint32_t kPromoColour = 0x8B2E6A;

// The shared overloads stay visible beside this one.
using testing::XRect;

std::optional<ScreenRect> XRect(IWebPopup* popup) {
    if (!popup) return std::nullopt;
    return XRect(popup->widget());
}

WebKitWebView* ViewOf(IWebPopup* popup) {
    auto* web = dynamic_cast<CWebPopup*>(popup);
    return web ? web->browser().view() : nullptr;
}

// Every call posted before this one has run when it returns true.
bool RunPostedCalls() {
    PostTarget target;
    bool ran = false;
    target.Post([&] { ran = true; });
    return PumpUntil([&] { return ran; });
}

// The pixel at (x, y) of a window at `frame`, in window coordinates.
uint32_t PixelIn(const ScreenRect& frame, int x, int y) {
    return ScreenPixel(frame.x + x, frame.y + y);
}

// The pointer's picture on screen, as the X server has it. The busy picture
// is animated and its frames carry no name, so pictures are told apart by
// their pixels.
std::vector<unsigned long> XCursorPicture() {
    XFixesCursorImage* image = XFixesGetCursorImage(gdk_x11_get_default_xdisplay());
    if (!image) return {};
    std::vector<unsigned long> picture{image->width, image->height, image->xhot, image->yhot};
    picture.insert(picture.end(), image->pixels, image->pixels + image->width * image->height);
    XFree(image);
    return picture;
}

// A reply the server keeps back until the test lets it go.
class Gate {
public:
    void Wait() {
        std::unique_lock lock(m_mutex);
        m_opened.wait(lock, [this] { return m_open; });
    }
    void Open() {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_opened.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_open = false;
};

// A page of the pop-ups' own: its colour all over, a few buttons that send
// commands, and a record of the keys it saw.
std::string PopupPage(const char* colour, const std::string& buttons) {
    return std::string("<html><body style='margin:0;background:") + colour +
           "'><input id=text style='display:block;width:60px;height:20px'>" + buttons +
           "<script>window.keys = '';"
           "addEventListener('keydown', (e) => { window.keys += e.key + ','; });"
           "function send(c, p) { window.external.WD_JAPI(c, p); }</script></body></html>";
}

class Popups : public ::testing::Test {
protected:
    void SetUp() override {
        server.server().Get("/play/", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html><body style='margin:0;background:#123456'></body></html>",
                            "text/html");
        });
        server.server().Get("/pay/", [this](const httplib::Request&, httplib::Response& res) {
            Count("pay");
            res.set_content(PopupPage("#2e8b57",
                                      "<button id=close onclick=\"send('closedBox')\">x</button>"
                                      "<a id=more target=_blank href='/help/pay'>more</a>"),
                            "text/html");
        });
        server.server().Get("/game/s/jihuo/", [this](const httplib::Request& req,
                                                     httplib::Response& res) {
            Count("bind?" + req.get_param_value("game"));
            res.set_content(
                PopupPage("#8b2e6a",
                          "<button id=bound onclick=\"send('AccountBindSuccess', 'phone')\">ok"
                          "</button><button id=close onclick=\"send('CloseBindPage', 'close')\">"
                          "x</button><a id=rules target=_blank href='/help/bind'>rules</a>"),
                "text/html");
        });
        // A provider's page that sends the player on to the pay host.
        server.server().Get("/provider", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("http://localhost:" + std::to_string(server.port()) + "/pay/");
        });
        // A page of another origin that tries to close the pop-up it is framed in.
        server.server().Get("/foreign", [this](const httplib::Request&, httplib::Response& res) {
            Count("foreign");
            res.set_content(
                "<script>window.external.WD_JAPI('closedBox'); fetch('/foreign-sent');</script>",
                "text/html");
        });
        server.server().Get("/foreign-sent", [this](const httplib::Request&, httplib::Response&) {
            Count("foreign-sent");
        });
        // The pay page at once, its picture when the test lets it go.
        server.server().Get("/pay-picture/", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(PopupPage("#2e8b57", "<img src='/picture' width=8 height=8>"),
                            "text/html");
        });
        server.server().Get("/picture", [this](const httplib::Request&, httplib::Response& res) {
            picture.Wait();
            res.set_content("", "image/png");
        });
        // The pay page's headers at once, its body when the test lets it go.
        server.server().Get("/pay-held/", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/html", [this](size_t, httplib::DataSink& sink) {
                Count("pay-held");
                body.Wait();
                const std::string page = PopupPage("#2e8b57", "");
                sink.write(page.data(), page.size());
                sink.done();
                return true;
            });
        });
        server.Start();
        folder = MakeProgramFolder(
            dir.path(), ZELVANE_TROBELIX,
            "[qzta]\nstart=1\n[hosts]\nportal=" + server.Host() + "\npay=pay.test:81\n");
        SetUriOpener([this](const std::string& uri) { opened.push_back(uri); });
    }

    void TearDown() override {
        picture.Open();
        body.Open();
        launcher.reset();
        SetUriOpener(nullptr);
    }

    void Count(const std::string& page) {
        std::lock_guard lock(mutex);
        ++served[page];
    }
    int Served(const std::string& page) {
        std::lock_guard lock(mutex);
        return served[page];
    }

    CVavorGame& Open(bool maximize = false, int promo = 1) {
        CMainWnd::Options options;
        options.module_dir = folder + "/";
        options.peers = FakePeers(log);
        // The real pop-ups; with no portal page run, no portal cookies.
        web.make_popup = [](const WebPopupOptions& popup) {
            return std::make_unique<CWebPopup>(TestWebEngine(), popup);
        };
        options.peers.make_game = RealGameWindows(web);
        options.on_closed = [this] { launcher_closed = true; };
        launcher = std::make_unique<CMainWnd>(std::move(options));
        launcher->show();
        PumpUntil([&] { return LauncherPeer::portal(*launcher) != nullptr; });
        launcher->SetGameMaximized(maximize);
        promo == 1 ? launcher->AccountBound() : launcher->AccountNotBound();
        launcher->SetPayUrl(server.Url("/pay/?uid=7"));
        launcher->OpenGame({.address = server.Url("/play/"), .server_name = "星辉一区"});
        auto* game = static_cast<CVavorGame*>(LauncherPeer::game(*launcher));
        EXPECT_TRUE(PumpUntil([&] { return XRect(*game).has_value(); }));
        return *game;
    }

    bool WaitForGamePage(CVavorGame& game) { return testing::WaitForGamePage(game, kGameColour); }

    // Waits until the pop-up is on screen at `place` of the game window, in
    // the colour of its page, above the game page.
    bool WaitShownAt(CVavorGame& game, IWebPopup* (GamePopups::*which)() const,
                     const SkinRect& place, uint32_t colour) {
        return PumpUntil(
            [&] {
                const std::optional<ScreenRect> f = XRect(game);
                const std::optional<ScreenRect> p = XRect((game.popups().*which)());
                return f && p &&
                       *p == ScreenRect{f->x + place.left, f->y + place.top, place.width(),
                                        place.height()} &&
                       ShowsAt(*f, place, colour, kGameColour);
            },
            15000);
    }

    // Until the test is done with the pointer: the pop-up's page has painted.
    bool WaitArrived(CVavorGame& game, IWebPopup* (GamePopups::*which)() const) {
        return PumpUntil(
            [&] { return XRect((game.popups().*which)()).has_value() && !game.ShowsBusyCursor(); },
            15000);
    }

    TempDir dir;
    std::string folder;
    Gate picture, body;
    HttpTestServer server;
    std::mutex mutex;
    std::map<std::string, int> served;
    PeerLog log;
    TestWebSession web;
    std::vector<std::string> opened;
    bool launcher_closed = false;
    std::unique_ptr<CMainWnd> launcher;
};

TEST_F(Popups, PayPageShowsAboveTheGameAtItsPlaceAndFollowsMaximise) {
    CVavorGame& game = Open();
    ASSERT_TRUE(WaitForGamePage(game));
    ClickIn(game, game.layout().pay);
    ASSERT_TRUE(WaitShownAt(game, &GamePopups::pay, PayPopupPlace(game.Width()), kPayColour))
        << XRect(game.popups().pay());
    EXPECT_EQ(PayPopupPlace(1300), (SkinRect{900, 40, 1138, 310}));
    // The launcher's address, unchanged.
    EXPECT_EQ(webkit_web_view_get_uri(ViewOf(game.popups().pay())), server.Url("/pay/?uid=7"));

    ClickIn(game, game.layout().max);
    ASSERT_TRUE(PumpUntil([&] { return XRect(game) == PrimaryWorkArea(); }));
    EXPECT_TRUE(WaitShownAt(game, &GamePopups::pay, PayPopupPlace(game.Width()), kPayColour))
        << XRect(game.popups().pay());
    ClickIn(game, game.layout().max);
    ASSERT_TRUE(PumpUntil([&] { return XRect(game) != PrimaryWorkArea(); }));
    EXPECT_TRUE(WaitShownAt(game, &GamePopups::pay, PayPopupPlace(game.Width()), kPayColour))
        << XRect(game.popups().pay());
    EXPECT_EQ(Served("pay"), 1);
}

TEST_F(Popups, PayButtonMakesOnePopupAndClosedBoxLetsTheNextPressMakeAFreshOne) {
    CVavorGame& game = Open(true);
    ASSERT_TRUE(WaitForGamePage(game));
    const SkinRect place = PayPopupPlace(game.Width());
    ClickIn(game, game.layout().pay);
    ASSERT_TRUE(WaitShownAt(game, &GamePopups::pay, place, kPayColour));
    IWebPopup* first = game.popups().pay();
    ClickIn(game, game.layout().pay);
    ASSERT_TRUE(XMarker(game));
    EXPECT_EQ(game.popups().pay(), first);
    EXPECT_EQ(Served("pay"), 1);

    // Only "closedBox" has an effect on the pay page; "getApiVersion" answers.
    WebKitWebView* view = ViewOf(first);
    EXPECT_EQ(EvalJs(view, "window.external.WD_JAPI('getApiVersion')"), "1");
    for (const char* command :
         {"CloseBindPage", "AccountBindSuccess", "ShowBindBtn", "openPay", "OpenGame", "ShowIM"}) {
        EvalJs(view, std::string("send('") + command + "', 'x|1|y')");
    }
    EvalJs(view, "window.external.API_close()");
    ASSERT_TRUE(RunPostedCalls());
    EXPECT_EQ(game.popups().pay(), first);
    EXPECT_EQ(launcher->signin()->m_bPromoFlag, 1);
    EXPECT_EQ(launcher->signin()->m_strPayUrl, server.Url("/pay/?uid=7"));
    EXPECT_EQ(LauncherPeer::game(*launcher), &game);

    ASSERT_TRUE(XClickElement(game, view, "#close"));
    ASSERT_TRUE(PumpUntil([&] { return !game.popups().pay(); }));
    const ScreenRect f = *XRect(game);
    EXPECT_TRUE(PumpUntil([&] {
        return PixelIn(f, (place.left + place.right) / 2, (place.top + place.bottom) / 2) ==
               kGameColour;
    }));
    ClickIn(game, game.layout().pay);
    EXPECT_TRUE(WaitShownAt(game, &GamePopups::pay, place, kPayColour));
    EXPECT_EQ(Served("pay"), 2);
    EXPECT_TRUE(opened.empty());
}

TEST_F(Popups, OnlyThePayPagesOwnOriginClosesIt) {
    CVavorGame& game = Open();
    ClickIn(game, game.layout().pay);
    ASSERT_TRUE(WaitArrived(game, &GamePopups::pay));
    IWebPopup* pay = game.popups().pay();
    // localhost is another origin than the pay address's 127.0.0.1.
    const std::string frame = "http://localhost:" + std::to_string(server.port()) + "/foreign";
    EvalJs(ViewOf(pay),
           "document.body.appendChild(Object.assign(document.createElement("
           "'iframe'), {src: '" +
               frame + "'})); 0");
    ASSERT_TRUE(PumpUntil([&] { return Served("foreign-sent") == 1; }, 10000));
    ASSERT_TRUE(RunPostedCalls());
    EXPECT_EQ(game.popups().pay(), pay);
    // The pay page itself still can.
    EvalJs(ViewOf(pay), "send('closedBox')");
    EXPECT_TRUE(PumpUntil([&] { return !game.popups().pay(); }));
}

// The pay address's origin is 127.0.0.1; the page ends on the pay host,
// localhost, another origin, which must still be able to close the pop-up.
TEST_F(Popups, APayPageThatEndsOnThePayHostStillClosesIt) {
    WriteFile(folder + "/static.ini", "[qzta]\nstart=1\n[hosts]\nportal=" + server.Host() +
                                          "\npay=localhost:" + std::to_string(server.port()) +
                                          "\n");
    CVavorGame& game = Open();
    launcher->SetPayUrl(server.Url("/provider"));
    ClickIn(game, game.layout().pay);
    ASSERT_TRUE(WaitArrived(game, &GamePopups::pay));
    WebKitWebView* view = ViewOf(game.popups().pay());
    ASSERT_TRUE(WaitLoaded(view, "localhost:" + std::to_string(server.port()) + "/pay/"));
    EvalJs(view, "send('closedBox')");
    EXPECT_TRUE(PumpUntil([&] { return !game.popups().pay(); }));
}

TEST_F(Popups, WithoutAPayAddressThePayHostOpensInTheBrowser) {
    CVavorGame& game = Open();
    launcher->SetPayUrl({});
    ClickIn(game, game.layout().pay);
    ASSERT_TRUE(PumpUntil([&] { return !opened.empty(); }));
    ASSERT_TRUE(XMarker(game));
    EXPECT_EQ(opened, std::vector<std::string>{"http://pay.test:81/?g=qzta"});
    EXPECT_FALSE(game.popups().pay());
}

TEST_F(Popups, NewWindowLinksGoToTheBrowserFromPayAndNowhereFromPromotion) {
    CVavorGame& game = Open(false, 0);
    ClickIn(game, game.layout().pay);
    ASSERT_TRUE(WaitArrived(game, &GamePopups::pay));
    ASSERT_TRUE(XClickElement(game, ViewOf(game.popups().pay()), "#more"));
    // The click travels to the web process and back as a new-window request.
    ASSERT_TRUE(PumpUntil([&] { return !opened.empty(); }, 15000));
    EXPECT_EQ(opened, std::vector<std::string>{server.Url("/help/pay")});
    EXPECT_TRUE(XRect(game.popups().pay()).has_value());
    EXPECT_TRUE(WaitLoaded(ViewOf(game.popups().pay()), "/pay/"));

    ClickIn(game, game.BindRect());
    ASSERT_TRUE(WaitArrived(game, &GamePopups::promotion));
    WebKitWebView* promo = ViewOf(game.popups().promotion());
    ASSERT_TRUE(XClickElement(game, promo, "#rules"));
    // The click has reached the page: a later key comes after it.
    XKey(GDK_KEY_q);
    ASSERT_TRUE(PumpUntil([&] { return EvalJs(promo, "window.keys") == "q,"; }));
    ASSERT_TRUE(RunPostedCalls());
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_TRUE(WaitLoaded(promo, "/game/s/jihuo/"));
    EXPECT_TRUE(XRect(game.popups().promotion()).has_value());
}

TEST_F(Popups, AnAddressThatCannotBeLoadedStillShowsThePopup) {
    int closed_port = 0;
    {
        HttpTestServer gone;
        gone.Start();
        closed_port = gone.port();
    }
    CVavorGame& game = Open();
    ASSERT_TRUE(WaitForGamePage(game));
    launcher->SetPayUrl("http://127.0.0.1:" + std::to_string(closed_port) + "/pay/");
    ClickIn(game, game.layout().pay);
    const SkinRect place = PayPopupPlace(game.Width());
    ASSERT_TRUE(WaitArrived(game, &GamePopups::pay));
    const ScreenRect f = *XRect(game);
    // Something of the engine's, not the game page, fills the pop-up's place.
    EXPECT_TRUE(PumpUntil([&] {
        return PixelIn(f, (place.left + place.right) / 2, (place.top + place.bottom) / 2) !=
               kGameColour;
    }));
}

// The pay page shows, and the pointer stops saying it is coming, once the
// page has painted, while a picture of it is still on its way.
TEST_F(Popups, APayPageShowsOnceItPaintsBeforeItsSlowPartsCome) {
    CVavorGame& game = Open();
    ASSERT_TRUE(WaitForGamePage(game));
    launcher->SetPayUrl(server.Url("/pay-picture/"));
    const std::vector<unsigned long> before = XCursorPicture();
    ClickIn(game, game.layout().pay);
    ASSERT_TRUE(PumpUntil([&] { return game.ShowsBusyCursor(); }));
    EXPECT_TRUE(PumpUntil([&] { return XCursorPicture() != before; }));
    ASSERT_TRUE(WaitShownAt(game, &GamePopups::pay, PayPopupPlace(game.Width()), kPayColour));
    EXPECT_TRUE(PumpUntil([&] { return !game.ShowsBusyCursor(); }));
    EXPECT_TRUE(PumpUntil([&] { return XCursorPicture() == before; }));
    EXPECT_TRUE(webkit_web_view_is_loading(ViewOf(game.popups().pay())));
    picture.Open();
    EXPECT_TRUE(
        PumpUntil([&] { return !webkit_web_view_is_loading(ViewOf(game.popups().pay())); }));
}

// A page that has not painted yet keeps the pointer busy, though its face is
// already on the window.
TEST_F(Popups, APageHeldAfterItsHeadersKeepsThePointerBusy) {
    CVavorGame& game = Open();
    ASSERT_TRUE(WaitForGamePage(game));
    launcher->SetPayUrl(server.Url("/pay-held/"));
    const std::vector<unsigned long> before = XCursorPicture();
    ClickIn(game, game.layout().pay);
    const SkinRect place = PayPopupPlace(game.Width());
    // The engine has had the headers, and the face is on the window.
    ASSERT_TRUE(PumpUntil(
        [&] { return Served("pay-held") == 1 && XRect(game.popups().pay()).has_value(); }, 15000));
    ASSERT_TRUE(RunPostedCalls());
    EXPECT_TRUE(game.ShowsBusyCursor());
    // However long the pointer has been busy, it still shows it.
    EXPECT_NE(XCursorPicture(), before);

    body.Open();
    EXPECT_TRUE(WaitShownAt(game, &GamePopups::pay, place, kPayColour));
    EXPECT_TRUE(PumpUntil([&] { return !game.ShowsBusyCursor(); }));
    EXPECT_TRUE(PumpUntil([&] { return XCursorPicture() == before; }));
}

// A page that never paints ends the wait after the pop-up's bound.
TEST_F(Popups, APageThatNeverPaintsEndsTheWaitAfterTheBound) {
    CVavorGame& game = Open();
    web.make_popup = [](WebPopupOptions options) {
        options.paint_wait_ms = 300;
        return std::make_unique<CWebPopup>(TestWebEngine(), options);
    };
    ASSERT_TRUE(WaitForGamePage(game));
    launcher->SetPayUrl(server.Url("/pay-held/"));
    ClickIn(game, game.layout().pay);
    ASSERT_TRUE(PumpUntil([&] { return game.ShowsBusyCursor(); }));
    EXPECT_TRUE(WaitArrived(game, &GamePopups::pay));
}

TEST_F(Popups, PromotionIsCentredAsTheWindowIsWhenItOpens) {
    for (const bool maximize : {false, true}) {
        SCOPED_TRACE(maximize ? "maximised" : "as created");
        CVavorGame& game = Open(maximize, 0);
        ASSERT_TRUE(WaitForGamePage(game));
        const SkinRect place = PromotionPopupPlace(game.Width(), game.Height());
        ClickIn(game, game.BindRect());
        ASSERT_TRUE(WaitShownAt(game, &GamePopups::promotion, place, kPromoColour))
            << XRect(game.popups().promotion());
        EXPECT_EQ(Served("bind?kbno"), maximize ? 2 : 1);
        // It stays where it opened when the window changes size.
        ClickIn(game, game.layout().max);
        ASSERT_TRUE(PumpUntil([&] { return game.IsMaximized() != maximize; }));
        EXPECT_TRUE(WaitShownAt(game, &GamePopups::promotion, place, kPromoColour))
            << XRect(game.popups().promotion());
        launcher.reset();
    }
    EXPECT_EQ(PromotionPopupPlace(1300, 820), (SkinRect{410, 266, 889, 553}));
    EXPECT_EQ(PromotionPopupPlace(1301, 821), (SkinRect{411, 267, 890, 554}));
}

TEST_F(Popups, BindSuccessWithdrawsTheButtonAndThePageStaysUntilItCloses) {
    CVavorGame& game = Open(false, 0);
    ASSERT_TRUE(PumpUntil([&] { return game.BindFrame() >= 0; }));
    ClickIn(game, game.BindRect());
    ASSERT_TRUE(WaitArrived(game, &GamePopups::promotion));
    IWebPopup* promo = game.popups().promotion();
    // A second press while it is open makes no second one.
    ClickIn(game, game.BindRect());
    ASSERT_TRUE(XMarker(game));
    EXPECT_EQ(game.popups().promotion(), promo);
    EXPECT_EQ(EvalJs(ViewOf(promo), "window.external.WD_JAPI('getApiVersion')"), "1");
    // Commands for other windows do nothing here.
    EvalJs(ViewOf(promo), "send('closedBox'); send('openPay', 'http://x.test/')");
    ASSERT_TRUE(RunPostedCalls());
    EXPECT_EQ(game.popups().promotion(), promo);
    EXPECT_EQ(launcher->signin()->m_strPayUrl, server.Url("/pay/?uid=7"));

    ASSERT_TRUE(XClickElement(game, ViewOf(promo), "#bound"));
    ASSERT_TRUE(PumpUntil([&] { return launcher->signin()->m_bPromoFlag == 1; }));
    // The animation ends its cycle and the button goes; the page stays.
    ASSERT_TRUE(PumpUntil([&] { return game.BindRect().empty(); }));
    EXPECT_EQ(game.popups().promotion(), promo);
    EXPECT_TRUE(XRect(promo).has_value());

    ASSERT_TRUE(XClickElement(game, ViewOf(promo), "#close"));
    ASSERT_TRUE(PumpUntil([&] { return !game.popups().promotion(); }));
    EXPECT_EQ(launcher->signin()->m_bPromoFlag, 1);
}

TEST_F(Popups, CloseBindPageAloneKeepsTheButtonForAnotherTry) {
    CVavorGame& game = Open(false, 0);
    ClickIn(game, game.BindRect());
    ASSERT_TRUE(WaitArrived(game, &GamePopups::promotion));
    ASSERT_TRUE(XClickElement(game, ViewOf(game.popups().promotion()), "#close"));
    ASSERT_TRUE(PumpUntil([&] { return !game.popups().promotion(); }));
    EXPECT_EQ(launcher->signin()->m_bPromoFlag, 0);
    EXPECT_FALSE(game.BindRect().empty());

    ClickIn(game, game.BindRect());
    EXPECT_TRUE(WaitArrived(game, &GamePopups::promotion));
    EXPECT_EQ(Served("bind?kbno"), 2);
}

TEST_F(Popups, EscapeDoesNothingAndAltF4AsksBeforeQuitting) {
    CVavorGame& game = Open();
    ClickIn(game, game.layout().pay);
    ASSERT_TRUE(WaitArrived(game, &GamePopups::pay));
    WebKitWebView* view = ViewOf(game.popups().pay());
    ASSERT_TRUE(XClickElement(game, view, "#text"));
    XKey(GDK_KEY_a);
    XKey(GDK_KEY_Escape);
    XKey(GDK_KEY_b);
    ASSERT_TRUE(PumpUntil([&] { return EvalJs(view, "window.keys") == "a,b,"; }))
        << EvalJs(view, "window.keys");

    MessageBoxScript boxes(MbResult::kCancel);
    XKey(GDK_KEY_F4, {GDK_KEY_Alt_L});
    ASSERT_TRUE(PumpUntil([&] { return !boxes.asked().empty(); }));
    EXPECT_EQ(boxes.asked()[0].text, "确定要退出吗？");
    EXPECT_EQ(boxes.asked()[0].caption, "退出提示");
    ASSERT_TRUE(XMarker(game));
    EXPECT_FALSE(launcher_closed);
    EXPECT_TRUE(XRect(game.popups().pay()).has_value());

    boxes.set_answer(MbResult::kOk);
    XKey(GDK_KEY_F4, {GDK_KEY_Alt_L});
    EXPECT_TRUE(PumpUntil([&] { return launcher_closed; }));
    EXPECT_EQ(boxes.asked().size(), 2u);
}

TEST_F(Popups, NothingIsLeftOnceTheGameWindowGoes) {
    // Each way the game window goes: the close command, and the launcher's end.
    for (const bool by_close : {true, false}) {
        SCOPED_TRACE(by_close ? "close" : "launcher ends");
        CVavorGame& game = Open(false, 0);
        ASSERT_TRUE(WaitForGamePage(game));
        ClickIn(game, game.layout().pay);
        ClickIn(game, game.BindRect());
        ASSERT_TRUE(PumpUntil(
            [&] {
                return XRect(game.popups().pay()).has_value() &&
                       XRect(game.popups().promotion()).has_value() && !game.ShowsBusyCursor();
            },
            15000));
        const unsigned long pay_xid =
            gdk_x11_window_get_xid(game.popups().pay()->widget().get_window()->gobj());

        // The boss key takes the pop-ups away with the game, and back.
        LauncherPeer::PressBossKey(*launcher);
        ASSERT_TRUE(PumpUntil([&] { return !XRect(game).has_value(); }));
        EXPECT_FALSE(XRect(pay_xid).has_value());
        LauncherPeer::PressBossKey(*launcher);
        ASSERT_TRUE(WaitShownAt(game, &GamePopups::pay, PayPopupPlace(game.Width()), kPayColour));

        void* views[] = {ViewOf(game.popups().pay()), ViewOf(game.popups().promotion())};
        for (void*& v : views) g_object_add_weak_pointer(G_OBJECT(v), &v);
        if (by_close) {
            launcher->PostCloseGame();
            ASSERT_TRUE(PumpUntil([&] { return !LauncherPeer::game(*launcher); }));
        } else {
            launcher.reset();
        }
        EXPECT_EQ(views[0], nullptr);
        EXPECT_EQ(views[1], nullptr);
        for (void*& v : views) {
            if (v) g_object_remove_weak_pointer(G_OBJECT(v), &v);
        }
        EXPECT_FALSE(XRect(pay_xid).has_value());
        launcher.reset();
    }
}

}  // namespace
}  // namespace zelvane
