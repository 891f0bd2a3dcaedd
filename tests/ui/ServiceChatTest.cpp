/*
 * Tests the customer-service chat in two layers. First come the pure rules: how the page's status
 * text becomes the strip's line, and where the chat is placed and dragged. Then the real chat
 * window is shown over a real game window inside a launcher that runs against a local HTTP server,
 * driven by X input and checked by screen pixels. The fixture builds a program folder holding the
 * service plug-in and an ini that names the server, and Open() starts the launcher and its game.
 * The chat factory replaces each chat's link with the server's /chat/ page and keeps a pointer to
 * the chat it made, which the tests then open, close, drag and tear down.
 */
#include "common/TestServers.h"  // before any X11 header, whose macros clash with it

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <cstdlib>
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
#include "browser/CServiceChat.h"
#include "browser/CWebPopup.h"
#include "browser/ServiceStatus.h"
#include "browser/WebEngine.h"
#include "common/TempDir.h"
#include "game/CVavorGame.h"
#include "game/CustomerService.h"
#include "platform/OpenUri.h"
#include "platform/Screen.h"
#include "service/RecordingPlugin.h"
#include "skin/SkinImage.h"

// X11 last: its macros clash with the toolkit's and the test framework's names.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace zelvane {

namespace testing {
// This file's copy of the shared-pointer release, linked ahead of the
// engine's (see PopupTest.cpp).
void ReleaseASharedPointer() {
    // The pointer is made and dropped at the closing brace, so one increment and one release run
    // here; the value it holds is never read.
    std::shared_ptr<int> shared = std::make_shared<int>(0);
}
}  // namespace testing

namespace {

using namespace zelvane::testing;

// The /play/ page's background (#123456); screen checks read it as the game page showing.
constexpr uint32_t kGameColour = 0x123456;
// The chat page's background (#3a5fcd); a pixel of this colour means the chat's page is on screen
// at that point.
constexpr uint32_t kChatColour = 0x3A5FCD;
// Expected on-screen size of the chat window, used for the rects that WaitChatAt and the drag test
// compare.
constexpr int kChatW = CServiceChat::kWidth;
constexpr int kChatH = CServiceChat::kHeight;

// ---- The status line's rule -------------------------------------------------

struct StatusCase {
    // The bar-separated text as the page passes it to DialogBoxTopInfo.
    const char* text;
    // The line the strip must show, and below it the signature, the off-line flag and the agent
    // that UpdateServiceStatus must return.
    const char* status;
    const char* signature;
    bool offline;
    const char* agent;
};

// Every case starts from an empty ServiceStatus, so each expected value comes from its text alone.
TEST(ServiceStatusRule, EachTextAsThePageSendsIt) {
    const char* const kStart = "连接客服中...";
    const StatusCase cases[] = {
        {"", kStart, "个性签名", false, ""},
        {"no bar", kStart, "个性签名", false, ""},
        {"小美|在线|今天好", "我正在和[小美]聊天", "今天好", false, "小美"},
        {"小美|在线中|a|b", "我正在和[小美]聊天", "a", false, "小美"},
        {"小美|在线|has space", "我正在和[小美]聊天", "个性签名", false, "小美"},
        {"小美|在线|", "我正在和[小美]聊天", "", false, "小美"},
        {"x undefined y|在线|sig", "我正在和[客服不在线]聊天", "sig", false, ""},
        {"undefined|离线|sig", "客服不在线[离线]", "个性签名", true, ""},
        {"小美|忙碌|sig", "小美[离线]", "个性签名", true, "小美"},
        // Without a second bar the state is empty: off line.
        {"小美|在线", "小美[离线]", "个性签名", true, "小美"},
        {"|在线|", "我正在和[]聊天", "", false, ""},
        {"|", "[离线]", "个性签名", true, ""},
        {" 在线|在线|s", "我正在和[ 在线]聊天", "s", false, " 在线"},
    };
    // SCOPED_TRACE prints the failing text, since all cases share the four EXPECTs below.
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.text);
        const ServiceStatusUpdate u = UpdateServiceStatus(ServiceStatus{}, c.text);
        EXPECT_EQ(u.status.status, c.status);
        EXPECT_EQ(u.status.signature, c.signature);
        EXPECT_EQ(u.agent_offline, c.offline);
        EXPECT_EQ(u.agent, c.agent);
    }
    // A text without a bar keeps what an earlier one set.
    ServiceStatus s = UpdateServiceStatus({}, "阿青|在线|嗨").status;
    s = UpdateServiceStatus(s, "nothing").status;
    EXPECT_EQ(s.status, "我正在和[阿青]聊天");
    EXPECT_EQ(s.signature, "嗨");
}

// What the page names goes on the strip, to the screen reader and into a
// desktop notification: valid UTF-8, and short.
TEST(ServiceStatusRule, TheAgentsNameIsValidAndCut) {
    // Ten MiB on each side of the bars: the agent and status are cut to kMaxAgentChars and the
    // signature to kMaxSignatureChars, whatever the input length.
    const std::string huge(10 * 1024 * 1024, 'n');
    const ServiceStatusUpdate big = UpdateServiceStatus({}, huge + "|在线|" + huge);
    EXPECT_EQ(big.agent, std::string(kMaxAgentChars, 'n'));
    EXPECT_EQ(big.status.status, "我正在和[" + std::string(kMaxAgentChars, 'n') + "]聊天");
    EXPECT_EQ(big.status.signature, std::string(kMaxSignatureChars, 'n'));

    const ServiceStatusUpdate bad = UpdateServiceStatus({}, "lone\xED\xA0\x80x|在线|s\xFF");
    EXPECT_EQ(bad.agent, "lone\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDx");
    EXPECT_EQ(bad.status.signature, "s\xEF\xBF\xBD");
    // Cut by characters, never through one.
    std::string chinese;
    // Each of these characters takes three bytes in UTF-8, so a cut at kMaxAgentChars characters
    // leaves exactly kMaxAgentChars * 3 bytes, with the five extra characters dropped whole.
    for (size_t i = 0; i < kMaxAgentChars + 5; ++i) chinese += "客";
    EXPECT_EQ(UpdateServiceStatus({}, chinese + "|离线").agent.size(), kMaxAgentChars * 3);
}

TEST(ServiceChatPlaceRule, CentredAndDraggedWithTheStripInReach) {
    // Centred with rounding down: (1300 - 831) / 2 = 234 and (900 - 673) / 2 = 113, so right = 234
    // + 831 = 1065 and bottom = 113 + 673 = 786. A window smaller than the chat puts it at 0, 0.
    EXPECT_EQ(ServiceChatPlace(1300, 900, 831, 673), (SkinRect{234, 113, 1065, 786}));
    EXPECT_EQ(ServiceChatPlace(830, 672, 831, 673), (SkinRect{0, 0, 831, 673}));
    const SkinRect at{100, 100, 931, 773};
    // A drag moves the rect by the offset, here 100 - 40 = 60 and 100 + 25 = 125. Left is kept
    // within 0 and 1300 - 831 = 469. Top is kept within 0 and 900 - 30 = 870, so the 30-pixel
    // strip stays inside the window, giving bottom 870 + 673 = 1543.
    EXPECT_EQ(DragServiceChat(at, -40, 25, 1300, 900, 30), (SkinRect{60, 125, 891, 798}));
    EXPECT_EQ(DragServiceChat(at, -500, -500, 1300, 900, 30), (SkinRect{0, 0, 831, 673}));
    EXPECT_EQ(DragServiceChat(at, 900, 2000, 1300, 900, 30), (SkinRect{469, 870, 1300, 1543}));
    // Narrower than the chat: it can move only so far that the game's window
    // still shows its left edge or its right edge.
    EXPECT_EQ(DragServiceChat({0, 0, 831, 673}, 50, 0, 700, 900, 30).left, 0);
    // With the window 700 wide, left may only run from 700 - 831 = -131 up to 0.
    EXPECT_EQ(DragServiceChat({0, 0, 831, 673}, -500, 0, 700, 900, 30).left, -131);
}

// ---- The chat window over the real game view host --------------------------

// One pixel of a skin picture, as 0xRRGGBB over black, and its alpha.
uint32_t SkinPixel(int id, int x, int y, int* alpha = nullptr) {
    // Returns 0 if the picture cannot load, which looks the same as a black pixel.
    std::unique_ptr<SkinImage> image;
    if (!LoadSkinPng(id, image)) return 0;
    auto surface = image->surface();
    // Flush before reading get_data, so pending drawing reaches the raw pixels.
    surface->flush();
    // The picture is stored at `scale` times its logical size, so logical (x, y) is raw pixel (x *
    // s, y * s).
    const int s = image->scale();
    const unsigned char* row = surface->get_data() + surface->get_stride() * y * s;
    // Each raw pixel is one 32-bit ARGB word: alpha in the top byte, colour in the low 24 bits.
    const uint32_t argb = reinterpret_cast<const uint32_t*>(row)[x * s];
    if (alpha) *alpha = static_cast<int>(argb >> 24);
    return argb & 0xFFFFFF;
}

// Compares only the three low bytes (blue, green, red) and ignores alpha. For example 0x3A5FCD
// against 0x3060D0 differs by 10, 1 and 3, which passes at any tolerance of 10 or more.
bool Near(uint32_t a, uint32_t b, int tolerance) {
    for (int shift : {0, 8, 16}) {
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) -
                     static_cast<int>((b >> shift) & 0xFF)) > tolerance) {
            return false;
        }
    }
    return true;
}

// The chat page: its colour all over, a text box, a form that counts what is
// sent, the ways to close, two new-window links and a record of keys.
constexpr const char* kChatPage =
    "<html><body style='margin:0;background:#3a5fcd'>"
    "<form id=form onsubmit='window.sent++; return false'>"
    "<input id=text style='display:block;width:80px;height:20px'></form>"
    "<button id=close onclick='window.external.API_close()'>x</button>"
    "<button id=bye onclick='window.close()'>bye</button>"
    "<a id=help target=_blank href='/help'>help</a> "
    "<a id=file target=_blank href='file:///etc/hostname'>file</a>"
    "<script>window.keys = ''; window.sent = 0;"
    "addEventListener('keydown', (e) => { window.keys += e.key + ','; });"
    "function status(t) { window.external.WD_JAPI('DialogBoxTopInfo', t); }</script>"
    "</body></html>";

class ServiceChat : public ::testing::Test {
protected:
    void SetUp() override {
        // Routes are registered before Start, so the first request already finds them.
        server.server().Get("/play/", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html><body style='margin:0;background:#123456'></body></html>",
                            "text/html");
        });
        server.server().Get("/chat/", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kChatPage, "text/html");
        });
        server.server().Get("/back", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html><body>before</body></html>", "text/html");
        });
        server.server().Get("/", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("1", "text/plain");
        });
        server.Start();
        folder = MakeProgramFolder(
            dir.path(), ZELVANE_TROBELIX,
            "[qzta]\nstart=1\n[hosts]\nportal=" + server.Host() + "\nservice=svc.test:81\n");
        // The launcher loads from `folder` (module_dir in Open), so the plug-in must sit there.
        std::filesystem::copy_file(std::string(ZELVANE_TEST_PLUGINS) + "/full/Ostrelsvc.so",
                                   folder + "/Ostrelsvc.so");
        // Later used by MessageArrives to send a message from the plug-in's side.
        plugin = std::make_unique<RecordingPlugin>(folder + "/");
        // New-window addresses are recorded in `opened` instead of being started; TearDown clears
        // the opener.
        SetUriOpener([this](const std::string& uri) { opened.push_back(uri); });
    }

    void TearDown() override {
        // The launcher goes first, while the opener lambda that captures this fixture is still
        // installed.
        launcher.reset();
        SetUriOpener(nullptr);
    }

    // Steps run in order. First show the launcher and wait for its portal. The game must be set to
    // not maximized before OpenGame, so its page surrounds a centred chat. Then the game's X
    // window must exist before the IM text is passed. The seven-field text makes the service data
    // present, and the game page must show its colour before a test clicks. The returned game
    // stays owned by the launcher.
    CVavorGame& Open() {
        CMainWnd::Options options;
        options.module_dir = folder + "/";
        options.peers = FakePeers(log);
        web.engine = &TestWebEngine();
        options.peers.make_game = RealGameWindows(web);
        // The real chat window, on this server's chat page in place of the
        // test plug-in's address.
        web.make_chat = [this](ServiceChatOptions chat_options) -> std::unique_ptr<IServiceChat> {
            // Every chat, whether opened by click or by message, loads this server's chat page.
            // show_on_load is recorded so tests can tell the two ways apart.
            chat_options.link = server.Url("/chat/");
            show_on_load = chat_options.show_on_load;
            auto made = std::make_unique<CServiceChat>(TestWebEngine(), std::move(chat_options));
            // `chat` only observes; ownership goes to the caller through `made`.
            chat = made.get();
            return made;
        };
        options.on_closed = [this] { launcher_closed = true; };
        launcher = std::make_unique<CMainWnd>(std::move(options));
        launcher->show();
        PumpUntil([&] { return LauncherPeer::portal(*launcher) != nullptr; });
        // Not maximized, so the game window leaves room around a chat centred in it.
        launcher->SetGameMaximized(false);
        launcher->OpenGame({.address = server.Url("/play/"), .server_name = "星辉一区"});
        auto* game = static_cast<CVavorGame*>(LauncherPeer::game(*launcher));
        EXPECT_TRUE(PumpUntil([&] { return XRect(*game).has_value(); }));
        launcher->PassImText("d0|d1|d2|d3|d4|d5|d6|");
        EXPECT_TRUE(PumpUntil([&] { return game->service().DataPresent(); }));
        EXPECT_TRUE(WaitForGamePage(*game, kGameColour));
        return *game;
    }

    // The click, handled.
    void ClickIn(CVavorGame& game, const SkinRect& r) {
        // XMarker follows the click, so the click's events have been handled before the caller
        // checks any state.
        testing::ClickIn(game, r);
        ASSERT_TRUE(XMarker(game));
    }

    // The chat is on screen at `place` of the game window, its page below
    // the strip, the game page around it.
    bool WaitChatAt(CVavorGame& game, const SkinRect& place) {
        return PumpUntil(
            [&] {
                // The chat must be open and its window known before its position can be compared.
                if (!game.service().ChatOpen() || !chat) return false;
                const std::optional<ScreenRect> f = XRect(game);
                const std::optional<ScreenRect> c = XRect(chat->widget());
                if (!f || !c) return false;
                const int x = f->x + place.left, y = f->y + place.top;
                // Four checks must all hold. The exact rect is at the game window's origin plus
                // `place`. The bottom-right corner and a point 300 down the middle must show the
                // chat page, proving the page is laid out below the strip. When the chat is not at
                // the left edge, the pixel just left of it must be game page.
                return *c == ScreenRect{x, y, kChatW, kChatH} &&
                       ScreenPixel(x + kChatW - 2, y + kChatH - 2) == kChatColour &&
                       ScreenPixel(x + kChatW / 2, y + 300) == kChatColour &&
                       (place.left < 1 || ScreenPixel(x - 1, y + 300) == kGameColour);
            },
            15000);
    }

    // Opens the chat by a click on the service button.
    CServiceChat* ClickOpen(CVavorGame& game) {
        ClickIn(game, game.layout().service);
        // The expected place comes from the same rule the chat uses, so this holds for any game
        // window size.
        const SkinRect place = ServiceChatPlace(game.Width(), game.Height(), kChatW, kChatH);
        EXPECT_TRUE(WaitChatAt(game, place));
        return chat;
    }

    // An incoming message: the button blinks and a hidden chat is made.
    void MessageArrives(CVavorGame& game) {
        // Cleared so the wait below sees the chat that this message makes, not a pointer left from
        // an earlier one.
        chat = nullptr;
        EXPECT_EQ(plugin->NotifyFromThread("http://chat.test/message"), 1);
        // Both the blink timer and a newly made chat are needed; the chat must have loaded its
        // page before a test clicks in it.
        ASSERT_TRUE(PumpUntil([&] { return game.service().BlinkTimerRunning() && chat; }));
        ASSERT_TRUE(WaitLoaded(chat->browser().view(), "/chat/"));
    }

    // The chat went, and with it the service exchange.
    bool WaitClosed(CVavorGame& game, unsigned long xid) {
        // The X id is passed in, taken while the chat still existed, so the window's disappearance
        // can be checked after the widget is gone.
        return PumpUntil([&] {
            return !game.service().ChatOpen() && !game.service().Blinking() &&
                   !game.service().LinkOpen() && !game.service().BlinkTimerRunning() &&
                   !XRect(xid).has_value();
        });
    }

    // Where a point of the strip is on the screen.
    std::pair<int, int> StripPoint(int x, int y) {
        // An empty rect when the chat has no X window, so the point is then the bare offset.
        const ScreenRect c = XRect(chat->widget()).value_or(ScreenRect{});
        return {c.x + x, c.y + y};
    }

    TempDir dir;
    std::string folder;
    HttpTestServer server;
    PeerLog log;
    TestWebSession web;
    std::unique_ptr<RecordingPlugin> plugin;
    std::vector<std::string> opened;
    bool launcher_closed = false;
    bool show_on_load = false;
    // Non-owning; set by make_chat each time a chat is made.
    CServiceChat* chat = nullptr;
    // Declared last, so it is destroyed before the server, plug-in and web session it uses.
    std::unique_ptr<CMainWnd> launcher;
};

TEST_F(ServiceChat, ClickShowsItCentredAboveTheGameWithItsStripAndStatus) {
    CVavorGame& game = Open();
    ASSERT_TRUE(ClickOpen(game));
    EXPECT_TRUE(show_on_load);
    const ScreenRect c = *XRect(chat->widget());

    // The strip picture stretched over 831 by 30: its middle column, row by row.
    std::unique_ptr<SkinImage> title;
    ASSERT_TRUE(LoadSkinPng(145, title));
    for (int y : {3, 15, 27}) {
        // Maps the strip's screen column 600 and row y onto the picture: the picture is 47 rows
        // high, so row 15 on screen reads picture row 15 * 47 / 30 = 23.
        const uint32_t want = SkinPixel(145, title->width() * 600 / kChatW, y * 47 / 30);
        EXPECT_TRUE(Near(ScreenPixel(c.x + 600, c.y + y), want, 40))
            << std::hex << ScreenPixel(c.x + 600, c.y + y) << " want " << want << " row " << y;
    }
    // The icon, 39 x 47 shrunk into 22 x 26 at (10, 1): its middle.
    int alpha = 0;
    // The middle of the 39 x 47 icon; it must be fully opaque, so its colour is not blended. On
    // screen the icon is 22 x 26 at (10, 1), so its middle is at (10 + 11, 1 + 13) = (21, 14).
    const uint32_t icon = SkinPixel(144, 19, 23, &alpha);
    ASSERT_EQ(alpha, 255);
    EXPECT_TRUE(Near(ScreenPixel(c.x + 21, c.y + 14), icon, 48));
    // The status line: black text from (35, 10).
    const auto black_pixels = [&] {
        // Counts pure black pixels in the 265 x 17 area where the status line is drawn.
        int black = 0;
        for (int y = 10; y < 27; ++y) {
            for (int x = 35; x < 300; ++x) black += ScreenPixel(c.x + x, c.y + y) == 0 ? 1 : 0;
        }
        return black;
    };
    EXPECT_GT(black_pixels(), 30);
    EXPECT_EQ(chat->strip().status(), "连接客服中...");

    // The page's status text, on screen: a longer line has more ink.
    const int before = black_pixels();
    EvalJs(chat->browser().view(), "status('小美客服|在线|很高兴为您服务')");
    ASSERT_TRUE(PumpUntil([&] { return chat->strip().status() == "我正在和[小美客服]聊天"; }));
    EXPECT_TRUE(PumpUntil([&] { return black_pixels() > before; }));
    EXPECT_EQ(chat->status().signature, "很高兴为您服务");

    // A name too long for the strip stops short of the close button.
    const auto strip_row = [&](int from, int to) {
        std::vector<uint32_t> row;
        for (int x = from; x < to; ++x) {
            for (int y = 12; y < 22; y += 3) row.push_back(ScreenPixel(c.x + x, c.y + y));
        }
        return row;
    };
    // Columns 789 to 831 cover the close button, which starts at 791. The long name must change
    // the middle of the strip but leave these columns untouched.
    const std::vector<uint32_t> close_before = strip_row(789, 831);
    const std::vector<uint32_t> middle_before = strip_row(500, 700);
    EvalJs(chat->browser().view(), "status('" + std::string(120, 'W') + "|在线|x')");
    ASSERT_TRUE(PumpUntil([&] { return strip_row(500, 700) != middle_before; }));
    EXPECT_EQ(strip_row(789, 831), close_before);

    // A second click shows the same chat.
    CServiceChat* first = chat;
    // A click while the chat is open shows the same chat instead of making a new one.
    ClickIn(game, game.layout().service);
    EXPECT_EQ(chat, first);
    EXPECT_TRUE(game.service().ChatOpen());
}

TEST_F(ServiceChat, AMessageMakesItHiddenUntilTheButtonAndOffLineStopsTheBlink) {
    CVavorGame& game = Open();
    MessageArrives(game);
    EXPECT_FALSE(show_on_load);
    ASSERT_TRUE(XMarker(game));
    // A chat made by a message has no X window until the button is clicked.
    EXPECT_FALSE(XRect(chat->widget()).has_value());
    EXPECT_FALSE(chat->widget().get_visible());

    ClickIn(game, game.layout().service);
    ASSERT_TRUE(WaitChatAt(game, ServiceChatPlace(game.Width(), game.Height(), kChatW, kChatH)));
    EXPECT_TRUE(game.service().Blinking());
    // A state the rule does not count as online sets agent_offline, which stops the blink while
    // the chat itself stays open.
    EvalJs(chat->browser().view(), "status('小美|离开|x')");
    ASSERT_TRUE(PumpUntil([&] { return !game.service().BlinkTimerRunning(); }));
    EXPECT_FALSE(game.service().Blinking());
    EXPECT_EQ(chat->strip().status(), "小美[离线]");
    // The chat itself stays.
    EXPECT_TRUE(game.service().ChatOpen());
}

TEST_F(ServiceChat, CloseButtonFramesAndEveryWayOfClosingEndsTheExchange) {
    CVavorGame& game = Open();
    // Each round starts with a new message, so every way is checked from a blinking, open chat.
    const char* const ways[] = {"button", "API_close", "window.close"};
    for (const char* way : ways) {
        SCOPED_TRACE(way);
        MessageArrives(game);
        ClickIn(game, game.layout().service);
        ASSERT_TRUE(
            WaitChatAt(game, ServiceChatPlace(game.Width(), game.Height(), kChatW, kChatH)));
        ASSERT_TRUE(game.service().Blinking());
        const unsigned long xid = gdk_x11_window_get_xid(chat->widget().get_window()->gobj());
        const SkinRect r = chat->strip().close_rect();
        // The close button fills x 791 to 831 and y 2 to 22; its middle, (811, 12), is left + 20,
        // top + 10.
        EXPECT_EQ(r, (SkinRect{791, 2, 831, 22}));
        if (std::string(way) == "button") {
            const auto [x, y] = StripPoint(r.left + 20, r.top + 10);
            const auto pixels = [&, x = x, y = y] {
                // Three points around the button's middle, sampled to tell the normal, hot and
                // pressed pictures apart.
                return std::vector<uint32_t>{ScreenPixel(x - 8, y - 4), ScreenPixel(x, y),
                                             ScreenPixel(x + 6, y + 3)};
            };
            const std::vector<uint32_t> normal = pixels();
            XMoveTo(x, y);
            ASSERT_TRUE(PumpUntil([&] { return chat->strip().close_state() == 1; }));
            ASSERT_TRUE(PumpUntil([&] { return pixels() != normal; }));
            const std::vector<uint32_t> hot = pixels();
            XButton(1, true);
            ASSERT_TRUE(PumpUntil([&] { return chat->strip().close_state() == 2; }));
            ASSERT_TRUE(PumpUntil([&] { return pixels() != hot && pixels() != normal; }));
            // Off the button while held: normal again, and nothing closes.
            XMoveTo(x - 100, y);
            ASSERT_TRUE(PumpUntil([&] { return chat->strip().close_state() == 0; }));
            ASSERT_TRUE(PumpUntil([&] { return pixels() == normal; }));
            XMoveTo(x, y);
            ASSERT_TRUE(PumpUntil([&] { return chat->strip().close_state() == 1; }));
            ASSERT_TRUE(XMarker(game));
            EXPECT_TRUE(game.service().ChatOpen());
            // Released over the button: the chat goes.
            XButton(1, false);
        } else if (std::string(way) == "API_close") {
            ASSERT_TRUE(XClickElement(game, chat->browser().view(), "#close"));
        } else {
            ASSERT_TRUE(XClickElement(game, chat->browser().view(), "#bye"));
        }
        EXPECT_TRUE(WaitClosed(game, xid));
        EXPECT_TRUE(PumpUntil([&] {
            const ScreenRect f = *XRect(game);
            return ScreenPixel(f.x + f.width / 2, f.y + f.height / 2) == kGameColour;
        }));
    }
}

TEST_F(ServiceChat, KeysEscapeBackspaceEnterAndAltF4) {
    CVavorGame& game = Open();
    ASSERT_TRUE(ClickOpen(game));
    WebKitWebView* view = chat->browser().view();
    // A page before the chat's own: Backspace must not go back to it.
    EvalJs(view, "history.pushState({}, '', '/chat/?second'); 0");
    ASSERT_TRUE(XClickElement(game, view, "#text"));
    // The page learns that it has the keyboard a little after the click.
    ASSERT_TRUE(PumpUntil([&] {
        return EvalJs(view, "document.hasFocus() && document.activeElement.id") == "text";
    }));
    XKey(GDK_KEY_a);
    XKey(GDK_KEY_b);
    XKey(GDK_KEY_Escape);
    XKey(GDK_KEY_BackSpace);
    XKey(GDK_KEY_Return);
    XKey(GDK_KEY_c);
    // Escape never reaches the page. Backspace does reach it but only deletes the b, leaving "ac"
    // without leaving the page, and Enter submits the form once.
    ASSERT_TRUE(PumpUntil([&] { return EvalJs(view, "window.keys") == "a,b,Backspace,Enter,c,"; }))
        << EvalJs(view, "window.keys");
    EXPECT_EQ(EvalJs(view, "document.getElementById('text').value"), "ac");
    EXPECT_EQ(EvalJs(view, "window.sent"), "1");
    EXPECT_EQ(EvalJs(view, "location.search"), "?second");
    EXPECT_TRUE(game.service().ChatOpen());

    MessageBoxScript boxes(MbResult::kCancel);
    // Cancel keeps the launcher and the chat; a second Alt+F4 answered OK closes the launcher.
    XKey(GDK_KEY_F4, {GDK_KEY_Alt_L});
    ASSERT_TRUE(PumpUntil([&] { return !boxes.asked().empty(); }));
    EXPECT_EQ(boxes.asked()[0].text, "确定要退出吗？");
    ASSERT_TRUE(XMarker(game));
    EXPECT_FALSE(launcher_closed);
    EXPECT_TRUE(game.service().ChatOpen());
    boxes.set_answer(MbResult::kOk);
    XKey(GDK_KEY_F4, {GDK_KEY_Alt_L});
    EXPECT_TRUE(PumpUntil([&] { return launcher_closed; }));
}

TEST_F(ServiceChat, TheStripDragsItInsideTheGameWindow) {
    CVavorGame& game = Open();
    ASSERT_TRUE(ClickOpen(game));
    const ScreenRect f = *XRect(game);
    const ScreenRect start = *XRect(chat->widget());
    auto [x, y] = StripPoint(300, 15);
    XMoveTo(x, y);
    XButton(1, true);
    // The move in between makes a real drag; the chat ends exactly 120 left and 45 down, the
    // pointer's whole offset.
    XMoveTo(x - 60, y + 20);
    XMoveTo(x - 120, y + 45);
    XButton(1, false);
    EXPECT_TRUE(PumpUntil([&] {
        return XRect(chat->widget()) == ScreenRect{start.x - 120, start.y + 45, kChatW, kChatH};
    })) << XRect(chat->widget())->x
        << "," << XRect(chat->widget())->y;

    // Far out to the top left: it stops inside the frame, below the title
    // bar, whose buttons stay in reach.
    std::tie(x, y) = StripPoint(300, 15);
    XMoveTo(x, y);
    XButton(1, true);
    XMoveTo(x - 1000, y - 1000);
    XButton(1, false);
    // A drag far to the top left stops with the chat inside the frame, just below the title bar.
    const ScreenRect corner{f.x + kFrameWidth, f.y + kTitleBarHeight, kChatW, kChatH};
    EXPECT_TRUE(PumpUntil([&] { return XRect(chat->widget()) == corner; }))
        << XRect(chat->widget())->x << "," << XRect(chat->widget())->y;
    EXPECT_TRUE(game.service().ChatOpen());
    // Still above the game page, its page where it was.
    EXPECT_EQ(ScreenPixel(corner.x + kChatW - 5, corner.y + 400), kChatColour);
}

TEST_F(ServiceChat, NewWindowLinksGoToTheDefaultBrowserOnlyForTheWeb) {
    CVavorGame& game = Open();
    ASSERT_TRUE(ClickOpen(game));
    WebKitWebView* view = chat->browser().view();
    ASSERT_TRUE(XClickElement(game, view, "#help"));
    ASSERT_TRUE(PumpUntil([&] { return !opened.empty(); }));
    EXPECT_EQ(opened, std::vector<std::string>{server.Url("/help")});
    // A file address does not go to the opener, and the chat page stays where it was.
    ASSERT_TRUE(XClickElement(game, view, "#file"));
    ASSERT_TRUE(XMarker(game));
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(EvalJs(view, "location.pathname"), "/chat/");
    EXPECT_TRUE(game.service().ChatOpen());
}

TEST_F(ServiceChat, NothingIsLeftOnceTheGameWindowGoes) {
    for (const bool by_close : {true, false}) {
        SCOPED_TRACE(by_close ? "close" : "launcher ends");
        CVavorGame& game = Open();
        ASSERT_TRUE(ClickOpen(game));
        const unsigned long xid = gdk_x11_window_get_xid(chat->widget().get_window()->gobj());
        void* view = chat->browser().view();
        // The weak pointer becomes null when the view is finalized, which shows the view was freed
        // with the game.
        g_object_add_weak_pointer(G_OBJECT(view), &view);
        if (by_close) {
            launcher->PostCloseGame();
            ASSERT_TRUE(PumpUntil([&] { return !LauncherPeer::game(*launcher); }));
        } else {
            launcher.reset();
        }
        EXPECT_EQ(view, nullptr);
        // If the view is still alive, the weak pointer is removed so a later finalization does not
        // write to this variable after it is gone.
        if (view) g_object_remove_weak_pointer(G_OBJECT(view), &view);
        EXPECT_FALSE(XRect(xid).has_value());
        // The launcher and plug-in are made anew, so the second round starts like the first.
        launcher.reset();
        plugin.reset();
        plugin = std::make_unique<RecordingPlugin>(folder + "/");
    }
}

}  // namespace
}  // namespace zelvane
