#include "common/TestServers.h"  // before any X11 header, whose macros clash with it

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "GameTestKit.h"
#include "LauncherDoubles.h"
#include "LauncherPeer.h"
#include "UiTest.h"
#include "WebTest.h"
#include "app/CMainWnd.h"
#include "browser/CServiceChat.h"
#include "browser/CWebDlg.h"
#include "browser/CWebPopup.h"
#include "browser/WebEngine.h"
#include "common/Pump.h"
#include "common/TempDir.h"
#include "game/CVavorGame.h"
#include "game/CustomerService.h"
#include "game/GamePopups.h"
#include "service/RecordingPlugin.h"

// X11 last: its macros clash with the toolkit's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

namespace zelvane {
namespace {

using namespace zelvane::testing;

constexpr uint32_t kGameColour = 0x123456;
constexpr uint32_t kSignInColour = 0x8B6A2E;
constexpr uint32_t kPayColour = 0x2E8B57;
constexpr uint32_t kChatColour = 0x3A5FCD;

// Every page is one text box at a known place with a script that tells what
// is in it: what the player committed, what the input method is composing,
// whether the box has the keyboard, and where it is. The game page, in the
// host's process, posts that to the test's server at every change; the
// pages of this process are asked by script.
std::string Page(const char* colour, bool report) {
    return std::string(
               "<html><head><meta charset='utf-8'></head><body style='margin:0;"
               "background:") +
           colour +
           "'><input id='box' autofocus style='position:absolute;left:40px;top:60px;"
           "width:300px;height:32px;font-size:20px'><script>"
           "const box = document.getElementById('box');"
           "let composing = '', seq = 0;"
           "function state() { const r = box.getBoundingClientRect();"
           "  return [document.hasFocus() && document.activeElement === box ? 1 : 0,"
           "          box.value, composing, [r.left, r.top, r.width, r.height].join(',')]"
           "         .join('\\n'); }"
           "function report() {" +
           (report ? "fetch('/report?seq=' + (++seq), {method: 'POST', body: state()});" : "") +
           "}"
           "box.addEventListener('compositionupdate', e => { composing = e.data; report(); });"
           "box.addEventListener('compositionend', () => { composing = ''; report(); });"
           "for (const e of ['input', 'focus', 'blur']) box.addEventListener(e, report);"
           "window.addEventListener('focus', report);"
           "window.addEventListener('load', report);"
           "function send(c, p) { window.external.WD_JAPI(c, p); }"
           "</script></body></html>";
}

// What a page said of its text box.
struct BoxState {
    bool focused = false;
    std::string value;
    std::string composing;
    // In the page, in its pixels.
    double left = 0, top = 0, width = 0, height = 0;

    static std::optional<BoxState> Parse(const std::string& text) {
        std::istringstream in(text);
        BoxState s;
        std::string focused, rect;
        if (!std::getline(in, focused) || !std::getline(in, s.value) ||
            !std::getline(in, s.composing) || !std::getline(in, rect)) {
            return std::nullopt;
        }
        s.focused = focused == "1";
        for (char& c : rect) {
            if (c == ',') c = ' ';
        }
        std::istringstream r(rect);
        if (!(r >> s.left >> s.top >> s.width >> s.height)) return std::nullopt;
        return s;
    }

    // "nihao" still being chosen: the letters as typed (fcitx5 spaces the
    // syllables), or the first candidate in their place (ibus-libpinyin).
    bool ComposingNihao() const {
        std::string letters;
        for (char c : composing) {
            if (c != ' ' && c != '\'') letters += c;
        }
        return letters == "nihao" || composing == "你好";
    }
};

std::ostream& operator<<(std::ostream& out, const std::optional<BoxState>& s) {
    if (!s) return out << "no word from the page";
    return out << (s->focused ? "focused" : "not focused") << ", value \"" << s->value
               << "\", composing \"" << s->composing << "\"";
}

// The input method's candidate window on the screen: an override-redirect
// top-level window of the daemon's, mapped.
std::optional<ScreenRect> CandidateWindow() {
    const char* im = std::getenv("ZELVANE_TEST_IM");
    const std::string wanted = im && std::string(im) == "ibus" ? "ibus-ui-gtk3" : "fcitx";
    GdkDisplay* display = gdk_display_get_default();
    Display* dpy = GDK_DISPLAY_XDISPLAY(display);
    gdk_x11_display_error_trap_push(display);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    std::optional<ScreenRect> found;
    if (XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && !found; ++i) {
            XWindowAttributes attrs;
            if (!XGetWindowAttributes(dpy, children[i], &attrs) || !attrs.override_redirect ||
                attrs.map_state != IsViewable) {
                continue;
            }
            XClassHint hint{};
            if (!XGetClassHint(dpy, children[i], &hint)) continue;
            if (hint.res_name && wanted == hint.res_name) found = XRect(children[i]);
            if (hint.res_name) XFree(hint.res_name);
            if (hint.res_class) XFree(hint.res_class);
        }
        if (children) XFree(children);
    }
    gdk_x11_display_error_trap_pop_ignored(display);
    return found;
}

// Next to the text being typed: starting across the box, and just below the
// caret, or just above the box where there is no room below.
bool NextTo(const ScreenRect& candidates, const ScreenRect& box) {
    const bool across = candidates.x >= box.x - 16 && candidates.x <= box.x + box.width;
    const bool below =
        candidates.y >= box.y + box.height / 2 && candidates.y <= box.y + box.height + 48;
    const int bottom = candidates.y + candidates.height;
    const bool above = bottom <= box.y + box.height / 2 && bottom >= box.y - 48;
    return across && (below || above);
}

// A player types "nihao", one key after the other.
void TypeNihao() {
    for (KeySym key : {KeySym{XK_n}, KeySym{XK_i}, KeySym{XK_h}, KeySym{XK_a}, KeySym{XK_o}})
        XKey(key);
}

class InputMethod : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::getenv("ZELVANE_TEST_IM")) << "run under tests/run-test.sh --im";
        server.server().Get("/game/s/qzta/", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(Page("#8b6a2e", false), "text/html");
        });
        server.server().Get("/play/", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(Page("#123456", true), "text/html");
        });
        server.server().Post("/report", [this](const httplib::Request& req, httplib::Response&) {
            const int seq = std::atoi(req.get_param_value("seq").c_str());
            std::lock_guard<std::mutex> lock(m_reportLock);
            // Posts may overtake each other on their connections.
            if (seq > m_reportSeq) {
                m_reportSeq = seq;
                m_report = req.body;
            }
        });
        server.server().Get("/pay/", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(Page("#2e8b57", false), "text/html");
        });
        server.server().Get("/chat/", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(Page("#3a5fcd", false), "text/html");
        });
        server.server().Get("/", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("1", "text/plain");
        });
        server.Start();
        folder = MakeProgramFolder(dir.path(), ZELVANE_TROBELIX,
                                   "[qzta]\nstart=1\n[hosts]\nportal=" + server.Host() +
                                       "\npay=pay.test:81\nservice=svc.test:81\n");
        std::filesystem::copy_file(std::string(ZELVANE_TEST_PLUGINS) + "/full/Ostrelsvc.so",
                                   folder + "/Ostrelsvc.so");
        plugin = std::make_unique<RecordingPlugin>(folder + "/");
    }

    void TearDown() override {
        launcher.reset();
        EXPECT_TRUE(PumpUntil([&] { return HostsRunningFrom(folder) == 0; }, 30000));
    }

    CMainWnd& Launch(bool real_portal) {
        CMainWnd::Options options;
        options.module_dir = folder + "/";
        options.peers = FakePeers(log);
        if (real_portal) {
            options.peers.make_portal = RealPortals();
        }
        web.engine = &TestWebEngine();
        web.make_chat = [this](ServiceChatOptions chat_options) -> std::unique_ptr<IServiceChat> {
            chat_options.link = server.Url("/chat/");
            auto made = std::make_unique<CServiceChat>(TestWebEngine(), std::move(chat_options));
            chat = made.get();
            return made;
        };
        options.peers.make_game = RealGameWindows(web);
        launcher = std::make_unique<CMainWnd>(std::move(options));
        launcher->show();
        EXPECT_TRUE(
            PumpUntil([&] { return XRect(*launcher).has_value() && launcher->is_active(); }));
        return *launcher;
    }

    // The game window over the real game view host, its page shown, the
    // player's click in its text box.
    CVavorGame& OpenGame() {
        Launch(false);
        launcher->SetGameMaximized(false);
        launcher->AccountNotBound();
        launcher->SetPayUrl(server.Url("/pay/"));
        launcher->OpenGame({.address = server.Url("/play/"), .server_name = "星辉一区"});
        auto* game = static_cast<CVavorGame*>(LauncherPeer::game(*launcher));
        launcher->PassImText("d0|d1|d2|d3|d4|d5|d6|");
        EXPECT_TRUE(PumpUntil([&] { return XRect(*game).has_value() && game->is_active(); }));
        EXPECT_TRUE(WaitForGamePage(*game, kGameColour))
            << "embedded " << game->GameViewEmbedded() << ", the window at " << XRect(*game)
            << ", its bottom middle " << std::hex
            << ScreenPixel(XRect(*game)->x + XRect(*game)->width / 2,
                           XRect(*game)->y + XRect(*game)->height - 20);
        EXPECT_TRUE(PumpUntil([&] { return GameBox().has_value(); }, 15000)) << GameBox();
        const ScreenRect box = GameBoxOnScreen(*game);
        XClickAt(box.x + box.width / 2, box.y + box.height / 2);
        EXPECT_TRUE(PumpUntil([&] { return GameBox() && GameBox()->focused; }, 15000)) << GameBox();
        return *game;
    }

    std::optional<BoxState> GameBox() {
        std::lock_guard<std::mutex> lock(m_reportLock);
        return BoxState::Parse(m_report);
    }

    ScreenRect GameBoxOnScreen(CVavorGame& game) {
        // The host draws the page at its own pixels, without a zoom.
        const ScreenRect view = ViewRectIn(XRect(game).value_or(ScreenRect{}));
        const BoxState s = GameBox().value_or(BoxState{});
        return {view.x + static_cast<int>(s.left), view.y + static_cast<int>(s.top),
                static_cast<int>(s.width), static_cast<int>(s.height)};
    }

    // Types 你好 as a player does: "nihao", the candidate window seen next
    // to the box while it is being chosen, then the space that takes the
    // first candidate. `state` reads the page's box, `box` finds it on the
    // screen.
    void TypeNihaoInto(const std::function<std::optional<BoxState>()>& state,
                       const std::function<ScreenRect()>& box, const std::string& before) {
        TypeNihao();
        EXPECT_TRUE(PumpUntil(
            [&] {
                const std::optional<BoxState> s = state();
                return s && s->ComposingNihao() && CandidateWindow().has_value();
            },
            15000))
            << state() << "; candidates at " << CandidateWindow();
        const std::optional<ScreenRect> candidates = CandidateWindow();
        if (candidates) {
            EXPECT_TRUE(PumpUntil(
                [&] {
                    const std::optional<ScreenRect> now = CandidateWindow();
                    return now && NextTo(*now, box());
                },
                2000))
                << "the candidates at " << CandidateWindow() << ", the box at " << box();
        }
        XKey(XK_space);
        EXPECT_TRUE(PumpUntil(
            [&] {
                const std::optional<BoxState> s = state();
                return s && s->value == before + "你好" && s->composing.empty();
            },
            15000))
            << state();
    }

    TempDir dir;
    std::string folder;
    HttpTestServer server;
    PeerLog log;
    TestWebSession web;
    std::unique_ptr<RecordingPlugin> plugin;
    std::unique_ptr<CMainWnd> launcher;
    CServiceChat* chat = nullptr;

private:
    std::mutex m_reportLock;
    std::string m_report;
    int m_reportSeq = 0;
};

// A page of this process: its box's state by script.
std::optional<BoxState> StateOf(WebKitWebView* view) {
    return BoxState::Parse(EvalJs(view, "state()"));
}

// Where a page of this process shows its box on the screen.
ScreenRect BoxOnScreen(WebKitWebView* view) {
    GtkWidget* widget = GTK_WIDGET(view);
    const BoxState s = StateOf(view).value_or(BoxState{});
    const double zoom = webkit_web_view_get_zoom_level(view);
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    int left = 0, top_y = 0, x = 0, y = 0;
    gtk_widget_translate_coordinates(widget, top, 0, 0, &left, &top_y);
    gdk_window_get_origin(gtk_widget_get_window(top), &x, &y);
    return {x + left + static_cast<int>(s.left * zoom), y + top_y + static_cast<int>(s.top * zoom),
            static_cast<int>(s.width * zoom), static_cast<int>(s.height * zoom)};
}

// The page of this process is on the screen, in its colour at its top left: the
// player sees it before typing.
bool Painted(WebKitWebView* view, uint32_t colour) {
    GtkWidget* widget = GTK_WIDGET(view);
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    int left = 0, top_y = 0, x = 0, y = 0;
    if (!gtk_widget_get_mapped(widget) ||
        !gtk_widget_translate_coordinates(widget, top, 0, 0, &left, &top_y)) {
        return false;
    }
    gdk_window_get_origin(gtk_widget_get_window(top), &x, &y);
    return ScreenPixel(x + left + 5, y + top_y + 5) == colour;
}

TEST_F(InputMethod, TheSignInPageTakesChinese) {
    CMainWnd& w = Launch(true);
    ASSERT_TRUE(PumpUntil([&] { return LauncherPeer::portal(w) != nullptr; }));
    auto* portal = static_cast<CWebDlg*>(LauncherPeer::portal(w));
    ASSERT_TRUE(portal && portal->browser());
    WebKitWebView* view = portal->browser()->view();
    ASSERT_TRUE(WaitLoaded(view, "/game/s/qzta/", 15000));
    ASSERT_TRUE(PumpUntil([&] { return Painted(view, kSignInColour); }, 15000));
    ASSERT_TRUE(XClickElement(w, view, "#box"));
    ASSERT_TRUE(PumpUntil([&] { return StateOf(view) && StateOf(view)->focused; }, 10000))
        << StateOf(view);
    TypeNihaoInto([&] { return StateOf(view); }, [&] { return BoxOnScreen(view); }, "");
}

TEST_F(InputMethod, TheGamePageTakesChinese) {
    CVavorGame& game = OpenGame();
    TypeNihaoInto([&] { return GameBox(); }, [&] { return GameBoxOnScreen(game); }, "");
}

TEST_F(InputMethod, ThePayPopUpTakesChineseThenTheGamePageAgain) {
    CVavorGame& game = OpenGame();
    ClickIn(game, game.layout().pay);
    ASSERT_TRUE(PumpUntil([&] { return game.popups().pay() != nullptr; }));
    auto* pay = dynamic_cast<CWebPopup*>(game.popups().pay());
    ASSERT_TRUE(pay);
    WebKitWebView* view = pay->browser().view();
    ASSERT_TRUE(PumpUntil([&] { return Painted(view, kPayColour); }, 15000));
    // The pop-up takes the keyboard as it shows, its page's box too.
    ASSERT_TRUE(PumpUntil([&] { return StateOf(view) && StateOf(view)->focused; }, 15000))
        << StateOf(view);
    TypeNihaoInto([&] { return StateOf(view); }, [&] { return BoxOnScreen(view); }, "");

    EvalJs(view, "send('closedBox'); 'sent'");
    ASSERT_TRUE(PumpUntil([&] { return game.popups().pay() == nullptr; }));
    // With no click: the keys go back where they went before.
    TypeNihaoInto([&] { return GameBox(); }, [&] { return GameBoxOnScreen(game); }, "");
}

TEST_F(InputMethod, TheChatTakesChineseThenTheGamePageAgain) {
    CVavorGame& game = OpenGame();
    ASSERT_TRUE(PumpUntil([&] { return game.service().DataPresent(); }));
    ClickIn(game, game.layout().service);
    ASSERT_TRUE(PumpUntil([&] { return game.service().ChatOpen() && chat; }, 15000));
    WebKitWebView* view = chat->browser().view();
    ASSERT_TRUE(PumpUntil([&] { return Painted(view, kChatColour); }, 15000));
    ASSERT_TRUE(PumpUntil([&] { return StateOf(view) && StateOf(view)->focused; }, 15000))
        << StateOf(view);
    TypeNihaoInto([&] { return StateOf(view); }, [&] { return BoxOnScreen(view); }, "");

    EvalJs(view, "window.external.API_close(); 'sent'");
    ASSERT_TRUE(PumpUntil([&] { return !game.service().ChatOpen(); }));
    chat = nullptr;
    TypeNihaoInto([&] { return GameBox(); }, [&] { return GameBoxOnScreen(game); }, "");
}

}  // namespace
}  // namespace zelvane
