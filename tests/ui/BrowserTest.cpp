/*
 * Exercises CWebBrowser against a local HTTP test server, inside one GTK window. Each test opens a
 * page through Open, which builds the browser with an origin predicate and a recorder for
 * new-window requests, adds its widget to the window, navigates and waits for the load. Scripts
 * run through EvalJs check what window.external exposes and which commands reach the CommandLog
 * owner. Other checks use the recorded new windows, a signal emission hook, computed styles and
 * synthetic X key events. Own and Other reach the same server under two host names, so the pages
 * differ only in origin.
 */
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <mutex>

#include "UiTest.h"
#include "WebTest.h"
#include "browser/CWebBrowser.h"
#include "common/TestServers.h"
#include "net/PortalEndpoints.h"

namespace zelvane {
namespace {

using namespace zelvane::testing;

// The tests compare this count before and after an action, so any window, pop-up or menu that got
// mapped shows up. get_mapped is a bool, so each window adds 0 or 1.
size_t VisibleToplevels() {
    size_t n = 0;
    for (Gtk::Window* w : Gtk::Window::list_toplevels()) n += w->get_mapped();
    return n;
}

// Pages on 127.0.0.1 (the trusted origin) and the same server reached as
// "localhost" (another origin).
class Browser : public ::testing::Test {
protected:
    // All routes are registered before Start. trusted_origin is then built from server.Host() with
    // an http scheme, which is the string the predicate in Open compares origins against.
    void SetUp() override {
        auto& s = server.server();
        // The link is a 300x200 block that XClickElement can hit. It targets a new window on the
        // other origin, and the iframe loads the other origin's /frame.
        s.Get("/page", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(
                "<html><body style='margin:0'><h1>page</h1>"
                "<a id=link target=_blank href='" +
                    Other("/elsewhere") +
                    "' style='display:block;width:300px;height:200px;"
                    "background:#c00'>new</a><iframe id=f src='" +
                    Other("/frame") + "'></iframe></body></html>",
                "text/html");
        });
        s.Get("/tall", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html><body><div style='height:5000px'>tall</div></body></html>",
                            "text/html");
        });
        // An embedded page of the other origin tries its luck and tells the
        // page above what came of it.
        s.Get("/frame", [](const httplib::Request&, httplib::Response& res) {
            // The frame posts the version string, or the exception's name if a call threw. A '1'
            // therefore means both calls returned without throwing.
            res.set_content(
                "<script>let v; try { v = String(window.external.WD_JAPI('getApiVersion')); "
                "window.external.WD_JAPI('OpenGame', 'from-frame'); } catch (e) { v = e.name; }"
                "parent.postMessage(v, '*');</script>",
                "text/html");
        });
        // Every keydown's key is pushed into window.keys, so a test can read which keys the page
        // received.
        s.Get("/keys", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(
                "<html><body><input id=i autofocus><script>window.keys = [];"
                "addEventListener('keydown', e => keys.push(e.key));</script>"
                "</body></html>",
                "text/html");
        });
        server.Start();
        trusted_origin = "http://" + server.Host();
        // The window is shown once here. Open puts every browser into this same window, so a test
        // that opens a second browser first empties it with window.remove().
        window.set_default_size(800, 600);
        window.show();
    }

    std::string Own(const std::string& path) { return server.Url(path); }
    // Same port but host name localhost, which gives an origin other than Own's, so the predicate
    // rejects it.
    std::string Other(const std::string& path) {
        return "http://localhost:" + std::to_string(server.port()) + path;
    }

    // A failed load is reported through EXPECT_TRUE, which is not fatal, so the browser is still
    // returned to the test.
    std::unique_ptr<CWebBrowser> Open(const std::string& url, bool no_scroll = false) {
        BrowserOptions options;
        options.no_scroll = no_scroll;
        // This is an exact string compare: any other host name, port or scheme fails.
        options.trusted = [this](std::string_view origin) { return origin == trusted_origin; };
        BrowserEvents events;
        // Each requested URI is only recorded; nothing here opens a window.
        events.new_window = [this](const std::string& uri) { new_windows.push_back(uri); };
        auto browser = std::make_unique<CWebBrowser>(TestWebEngine(), owner.handler(),
                                                     std::move(options), std::move(events));
        window.add(browser->widget());
        browser->Navigate(url);
        EXPECT_TRUE(WaitLoaded(browser->view(), url));
        return browser;
    }

    void TearDown() override { window.remove(); }

    HttpTestServer server;
    std::string trusted_origin;
    CommandLog owner;
    std::vector<std::string> new_windows;
    Gtk::Window window;
};

// Each case runs a script in the page of the accepted origin. It checks both the printed result
// and the commands the owner logged. As the rows show, method names match in any case (wd_japi,
// Api_Close) but command names do not ('getapiversion'). Only the first argument is the command,
// and a second argument that is not a string arrives empty ('openPay:'). API_close drops its
// arguments. Unknown methods throw TypeError, and assigning to window.external leaves it in place.
TEST_F(Browser, WindowExternalFollowsTheBridgeRules) {
    auto browser = Open(Own("/page"));
    struct {
        const char* script;
        const char* result;
        std::vector<std::string> calls;
    } cases[] = {
        {"typeof window.external", "object", {}},
        {"window.external.WD_JAPI('getApiVersion')", "1", {}},
        {"window.external.wd_japi('getApiVersion')", "1", {}},
        {"window.external.WD_JAPI('getApiVersion', 'x')", "1", {}},
        {"window.external.WD_JAPI('getapiversion')", "undefined", {}},
        {"window.external.WD_JAPI('OpenGame', 'http://g/?a=1|7|星辉一区')",
         "undefined",
         {"OpenGame:http://g/?a=1|7|星辉一区"}},
        {"window.external.WD_JAPI('OpenGame')", "undefined", {"OpenGame:"}},
        {"window.external.WD_JAPI('x', 'OpenGame', 'y')", "undefined", {}},
        {"window.external.WD_JAPI('OpenGame', 'p', 'ShowBindBtn')", "undefined", {"ShowBindBtn:"}},
        {"window.external.WD_JAPI('openPayShowIM', 't')", "undefined", {"ShowIM:t"}},
        {"window.external.WD_JAPI(5, {})", "undefined", {}},
        {"window.external.WD_JAPI('openPay', 42)", "undefined", {"openPay:"}},
        {"window.external.WD_JAPI()", "undefined", {}},
        {"window.external.API_close('a', 'b')", "undefined", {"API_close:"}},
        {"window.external.Api_Close()", "undefined", {"API_close:"}},
        {"window.external.Navigate('x')", "error:TypeError", {}},
        {"window.external.WD_JAPI2('getApiVersion')", "error:TypeError", {}},
        {"window.external = 1; typeof window.external", "object", {}},
    };
    // The log is cleared before each row, so each expectation covers only its own script.
    for (const auto& c : cases) {
        owner.calls.clear();
        EXPECT_EQ(EvalJs(browser->view(), c.script), c.result) << c.script;
        EXPECT_EQ(owner.calls, c.calls) << c.script;
    }
}

TEST_F(Browser, OtherOriginsOnlyLearnTheVersion) {
    // A whole page of the other origin.
    auto browser = Open(Other("/keys"));
    // Even a page of the other origin gets the version, but its OpenGame is dropped without being
    // logged.
    EXPECT_EQ(EvalJs(browser->view(), "window.external.WD_JAPI('getApiVersion')"), "1");
    EXPECT_EQ(EvalJs(browser->view(), "window.external.WD_JAPI('OpenGame', 'x')"), "undefined");
    EXPECT_TRUE(owner.calls.empty());
    // The window is emptied before a second browser is added to it.
    window.remove();

    // A frame of the other origin inside a trusted page: it has the object too,
    // but its commands are not honoured.
    auto framed = Open(Own("/page"));
    // The frame's script already ran during the first load, before this listener existed. Changing
    // its src reloads it and runs the script again, so its message is caught this time.
    EvalJs(framed->view(),
           "window.got = null; addEventListener('message', e => window.got = e.data); "
           "document.getElementById('f').src = document.getElementById('f').src + '?again'");
    // A '1' means OpenGame also ran without throwing in the frame. The empty log then shows that
    // the command was not honoured.
    ASSERT_TRUE(PumpUntil([&] { return EvalJs(framed->view(), "window.got") == "1"; }));
    EXPECT_TRUE(owner.calls.empty());
}

TEST_F(Browser, NewWindowsAreReportedAndNeverOpened) {
    auto browser = Open(Own("/page"));
    // The link is clicked through the X server, not from script.
    ASSERT_TRUE(XClickElement(window, browser->view(), "#link"));  // target=_blank
    ASSERT_TRUE(PumpUntil([&] { return !new_windows.empty(); }));
    EXPECT_EQ(new_windows, std::vector<std::string>{Other("/elsewhere")});
    // Only the test window is mapped: the request was reported but not acted on.
    EXPECT_EQ(VisibleToplevels(), 1u);
    // The view is still on /page, so the link did not navigate this view either.
    EXPECT_NE(std::string(webkit_web_view_get_uri(browser->view())).find("/page"),
              std::string::npos);
}

TEST_F(Browser, NoContextMenu) {
    auto browser = Open(Own("/page"));
    const size_t before = VisibleToplevels();
    // The engine asks for its menu through this signal, and shows it unless a
    // handler takes the request.
    const guint signal = g_signal_lookup("context-menu", WEBKIT_TYPE_WEB_VIEW);
    int asked = 0;
    // The hook counts every context-menu emission on any web view. Returning TRUE keeps the hook
    // installed.
    const gulong hook = g_signal_add_emission_hook(
        signal, 0,
        [](GSignalInvocationHint*, guint, const GValue*, gpointer data) -> gboolean {
            ++*static_cast<int*>(data);
            return TRUE;
        },
        &asked, nullptr);
    // Button 3, a right click on the heading.
    ASSERT_TRUE(XClickElement(window, browser->view(), "h1", 3));
    // The whole emission has run by the time the loop comes back.
    EXPECT_TRUE(PumpUntil([&] { return asked == 1; }));
    g_signal_remove_emission_hook(signal, hook);
    // No new mapped window appeared, so no menu was shown.
    EXPECT_EQ(VisibleToplevels(), before);
}

TEST_F(Browser, ScrollBarsOnlyWhereAsked) {
    auto plain = Open(Own("/tall"));
    EXPECT_EQ(EvalJs(plain->view(), "getComputedStyle(document.body).overflow"), "visible");
    window.remove();
    // With no_scroll set, both body and root get hidden overflow; the plain browser left the body
    // at its default, visible.
    auto popup = Open(Own("/tall"), true);
    EXPECT_EQ(EvalJs(popup->view(), "getComputedStyle(document.body).overflow"), "hidden");
    EXPECT_EQ(EvalJs(popup->view(), "getComputedStyle(document.documentElement).overflow"),
              "hidden");
}

TEST_F(Browser, EscapeNeverReachesThePageOtherKeysDo) {
    auto browser = Open(Own("/keys"));
    window.present();
    gtk_widget_grab_focus(GTK_WIDGET(browser->view()));
    // The test waits for the window manager to activate the window, since synthetic X keys go to
    // the focused window.
    ASSERT_TRUE(PumpUntil([&] { return window.is_active(); }));
    EvalJs(browser->view(), "document.getElementById('i').focus()");
    // Keys before the page has the focus would be lost whatever the filter did.
    ASSERT_TRUE(
        PumpUntil([&] { return EvalJs(browser->view(), "document.hasFocus()") == "true"; }));
    // Escape is sent first. If it leaked through, keys would read 'Escape,a' and could never equal
    // 'a'.
    XKey(GDK_KEY_Escape);
    XKey(GDK_KEY_a);
    ASSERT_TRUE(PumpUntil([&] { return EvalJs(browser->view(), "keys.join(',')") == "a"; }))
        << EvalJs(browser->view(), "keys.join(',')");
}

}  // namespace
}  // namespace zelvane
