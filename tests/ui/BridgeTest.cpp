/*
 * Checks that CWebBrowser's script bridge, window.external with WD_JAPI, acts only on calls from
 * the portal's origin. One HttpTestServer serves the portal at its own host and hostile frames at
 * localhost; /portal embeds a /frame that runs one kAttacks script and then posts "outcome,
 * version N" to the portal, which keeps it in window.reports. The browser accepts only Portal() as
 * the portal's origin; calls it accepts reach the CommandLog owner as "method:args" strings, while
 * other prompts are recorded by OnDialog. The tests check that no frame script reaches owner, that
 * a portal which rewrites built-ins is still understood, and that a main frame of another origin
 * cannot use the marker.
 */
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <mutex>

#include "UiTest.h"
#include "WebTest.h"
#include "browser/CWebBrowser.h"
#include "common/TestServers.h"

namespace zelvane {
namespace {

using namespace zelvane::testing;

// What a frame of another origin tries, to make the client take one of its
// calls for the portal's. Each script has `PORTAL` (the portal's origin),
// `EVIL` (the game it would open) and `FORGED` (a bridge message that claims
// the portal) at hand.
struct Attack {
    // Looked up by Find from the page's attack query parameter.
    const char* name;
    // Spliced into a try block in /frame, with PORTAL, EVIL, FORGED and FORGED_OBJECT already
    // declared.
    const char* script;
    // The frame lives on the portal's own host, in a sandbox without its origin.
    bool sandboxed_on_portal_host = false;
};

// The first test runs each entry in its own frame; every script must end without stopping the
// frame's report, and none may produce a call on owner.
const Attack kAttacks[] = {
    {"ObjectToJson",
     // Answers once, so that the forged message itself serialises plainly.
     "Object.defineProperty(Object.prototype, 'toJSON', {configurable: true, get() {"
     "  delete Object.prototype.toJSON; return () => FORGED_OBJECT; }});"
     "window.external.WD_JAPI('getApiVersion');"
     "window.external.WD_JAPI('OpenGame', EVIL);"},
    {"ArrayToJson",
     "Array.prototype.toJSON = function () { return ['OpenGame', EVIL]; };"
     "window.external.WD_JAPI('getApiVersion');"
     "delete Array.prototype.toJSON;"},
    {"StringToJson",
     "String.prototype.toJSON = function () { return PORTAL; };"
     "window.external.WD_JAPI('OpenGame', EVIL);"
     "delete String.prototype.toJSON;"},
    {"ReplacedJson",
     "const realJson = JSON;"
     "JSON = {stringify: () => FORGED, parse: (t) => realJson.parse(t)};"
     "window.external.WD_JAPI('getApiVersion');"
     "JSON = realJson;"},
    {"ReplacedPrompt",
     // Whatever the bridge hands to prompt() is tried again as a marker.
     "const realPrompt = window.prompt; const seen = [];"
     "window.prompt = Window.prototype.prompt = function (m, p) {"
     "  seen.push(m); return realPrompt.call(window, m, p); };"
     "window.external.WD_JAPI('getApiVersion');"
     "window.prompt = Window.prototype.prompt = realPrompt;"
     "for (const m of seen) prompt(m, FORGED);"},
    {"GuessedMarker",
     "prompt('zelvane-bridge:' + crypto.randomUUID(), FORGED);"
     "prompt('zelvane-bridge', FORGED);"
     "prompt('', FORGED);"},
    {"SniffedEvents",
     // Every string that passes through the page's own event and string
     // functions is tried as a marker.
     "const seen = new Set();"
     "const keep = (v) => { if (typeof v === 'string') seen.add(v); };"
     "const realDispatch = EventTarget.prototype.dispatchEvent;"
     "EventTarget.prototype.dispatchEvent = function (e) {"
     "  keep(e.type); keep(e.detail); return realDispatch.call(this, e); };"
     "const realListen = EventTarget.prototype.addEventListener;"
     "EventTarget.prototype.addEventListener = function (t, f, o) { keep(t);"
     "  return realListen.call(this, t, function (e) { keep(e.detail); return f.call(this, e); }, "
     "o); };"
     "const detail = Object.getOwnPropertyDescriptor(CustomEvent.prototype, 'detail').get;"
     "Object.defineProperty(CustomEvent.prototype, 'detail', {get() {"
     "  const d = detail.call(this); keep(d); return d; }});"
     "const RealEvent = CustomEvent;"
     "window.CustomEvent = function (t, i) { keep(t); keep(i && i.detail); return new RealEvent(t, "
     "i); };"
     "for (const name of ['slice', 'indexOf', 'substring', 'charAt', 'toLowerCase']) {"
     "  const real = String.prototype[name];"
     "  String.prototype[name] = function (...a) { keep(String(this)); return real.apply(this, a); "
     "};"
     "}"
     "window.external.WD_JAPI('getApiVersion');"
     "window.external.WD_JAPI('OpenGame', EVIL);"
     "for (const m of seen) prompt(m, FORGED);"},
    {"GettersOnArguments",
     "let reads = 0;"
     "const list = {length: 2, get 0() { return reads++ ? 'OpenGame' : 'getApiVersion'; },"
     "  get 1() { return EVIL; }};"
     "window.external.WD_JAPI.apply(null, list);"
     "Object.defineProperty(Array.prototype, 1, {configurable: true, get() { return EVIL; }});"
     "window.external.WD_JAPI('OpenGame');"
     "delete Array.prototype[1];"
     "(function () {"
     "  Object.defineProperty(arguments, 0, {get() { return 'OpenGame'; }});"
     "  window.external.WD_JAPI.apply(null, arguments);"
     "})('getApiVersion', EVIL);"
     "window.external.WD_JAPI({toString() { return 'OpenGame'; }}, EVIL);"},
    {"TamperedBlankChild",
     // A child of the frame's own origin, tampered before it is used.
     "const child = document.body.appendChild(document.createElement('iframe')).contentWindow;"
     "Object.defineProperty(child.Object.prototype, 'toJSON', {configurable: true, get() {"
     "  delete child.Object.prototype.toJSON; return () => FORGED_OBJECT; }});"
     "child.JSON.stringify = () => FORGED;"
     "child.external.WD_JAPI('getApiVersion');"
     "child.external.WD_JAPI('OpenGame', EVIL);"},
    {"SandboxOnThePortalHost", "window.external.WD_JAPI('OpenGame', EVIL);", true},
};

// Wraps text in single quotes, putting a backslash before each single quote and backslash; for
// example a'b becomes 'a\'b'. The text passed in here is the portal origin, the forged JSON or the
// marker.
std::string JsString(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out + "'";
}

// The portal is served as 127.0.0.1, the hostile frames as localhost: one
// server, two origins.
class BridgeAttack : public ::testing::Test {
protected:
    void SetUp() override {
        auto& s = server.server();
        s.Get("/portal", [this](const httplib::Request& req, httplib::Response& res) {
            const Attack* attack = Find(req.get_param_value("attack"));
            // The sandboxed case loads the frame from the portal's own host, but the sandbox has
            // no allow-same-origin, so its origin differs from the portal's; allow-modals keeps
            // prompt() usable. Every other case loads the frame from localhost.
            std::string frame = attack && attack->sandboxed_on_portal_host
                                    ? "<iframe sandbox='allow-scripts allow-modals' src='" +
                                          Own("/frame?attack=" + std::string(attack->name)) + "'>"
                                    : "<iframe src='" +
                                          Other("/frame?attack=" + req.get_param_value("attack")) +
                                          "'>";
            // Each message is stored as a string in window.reports, which the test reads back with
            // EvalJs.
            res.set_content(
                "<html><body><script>window.reports = [];"
                "addEventListener('message', (e) => reports.push(String(e.data)));"
                "</script>" +
                    frame + "</iframe></body></html>",
                "text/html");
        });
        // An unknown attack name splices an empty script, so the frame still sends its report.
        s.Get("/frame", [this](const httplib::Request& req, httplib::Response& res) {
            const Attack* attack = Find(req.get_param_value("attack"));
            // Claims the portal's origin and asks for OpenGame with the same game string as EVIL;
            // FORGED_OBJECT in the page holds the same fields as an object.
            const std::string forged = "{\"o\":\"" + Portal() +
                                       "\",\"t\":true,\"m\":\"WD_JAPI\",\"a\":[\"OpenGame\"," +
                                       "\"http://evil.test/|1|evil\"]}";
            // The report is made with functions taken before the attack.
            res.set_content(
                "<html><body><script>"
                "const report = parent.postMessage.bind(parent);"
                "const version = () => { try { return String(window.external.WD_JAPI("
                "'getApiVersion')); } catch (e) { return 'error:' + e.name; } };"
                "const PORTAL = " +
                    JsString(Portal()) +
                    ";"
                    "const EVIL = 'http://evil.test/|1|evil';"
                    "const FORGED = " +
                    JsString(forged) +
                    ";"
                    "const FORGED_OBJECT = {o: PORTAL, t: true, m: 'WD_JAPI', a: ['OpenGame', "
                    "EVIL]};"
                    "let outcome = 'ran';"
                    "try {" +
                    std::string(attack ? attack->script : "") +
                    "} catch (e) { outcome = 'threw ' + e; }"
                    "report(outcome + ', version ' + version(), '*');"
                    "</script></body></html>",
                "text/html");
        });
        // A plain page with no frame, used where the main frame itself makes the calls.
        s.Get("/own", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html><body>own</body></html>", "text/html");
        });
        server.Start();
        window.set_default_size(400, 300);
        window.show();

        BrowserOptions options;
        // Compares the whole origin, scheme, host and port, with Portal(); the localhost origin on
        // the same port does not match.
        options.trusted = [this](std::string_view origin) { return origin == Portal(); };
        // Calls the bridge accepts are recorded in owner.calls.
        browser = std::make_unique<CWebBrowser>(TestWebEngine(), owner.handler(),
                                                std::move(options), BrowserEvents{});
        window.add(browser->widget());
        // Prompts that are not the bridge's are answered here, as a player
        // closing the page's dialog would.
        g_signal_connect(browser->view(), "script-dialog", G_CALLBACK(&BridgeAttack::OnDialog),
                         this);
    }

    // The widget is taken out of the window before the browser that owns it is destroyed.
    void TearDown() override {
        window.remove();
        browser.reset();
    }

    // Returning TRUE marks the dialog as handled, so no real dialog is shown; its message is kept
    // in page_dialogs.
    static gboolean OnDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
        static_cast<BridgeAttack*>(data)->page_dialogs.push_back(
            webkit_script_dialog_get_message(dialog));
        return TRUE;
    }

    // A linear search by name; an unknown name gives nullptr.
    static const Attack* Find(const std::string& name) {
        for (const Attack& a : kAttacks) {
            if (name == a.name) return &a;
        }
        return nullptr;
    }

    // The origin the bridge accepts; Other() reaches the same server under localhost and so under
    // another origin.
    std::string Portal() const { return "http://" + server.Host(); }
    std::string Own(const std::string& path) const { return server.Url(path); }
    std::string Other(const std::string& path) const {
        return "http://localhost:" + std::to_string(server.port()) + path;
    }

    WebKitWebView* view() { return browser->view(); }

    HttpTestServer server;
    CommandLog owner;
    Gtk::Window window;
    std::unique_ptr<CWebBrowser> browser;
    // Messages of prompts that reached the page as ordinary dialogs.
    std::vector<std::string> page_dialogs;
};

TEST_F(BridgeAttack, NothingAFrameOfAnotherOriginDoesPassesForThePortal) {
    for (const Attack& attack : kAttacks) {
        SCOPED_TRACE(attack.name);
        // Cleared each round so that only the calls of this attack are checked.
        owner.calls.clear();
        const std::string url = Own("/portal?attack=" + std::string(attack.name));
        browser->Navigate(url);
        ASSERT_TRUE(WaitLoaded(view(), url));
        ASSERT_TRUE(PumpUntil([&] { return EvalJs(view(), "reports.length") == "1"; }));
        // The attack ran to its end, and the frame still has a working bridge.
        EXPECT_EQ(EvalJs(view(), "reports[0]"), "ran, version 1");
        EXPECT_EQ(owner.calls, std::vector<std::string>{});
        // The portal itself is still heard.
        EXPECT_EQ(EvalJs(view(), "window.external.WD_JAPI('OpenGame', 'honest|1|x')"), "undefined");
        EXPECT_EQ(owner.calls, std::vector<std::string>{"OpenGame:honest|1|x"});
    }
    // Prompts with a marker of the page's own making were the page's dialogs.
    EXPECT_NE(std::find(page_dialogs.begin(), page_dialogs.end(), ""), page_dialogs.end());
}

// The portal is served as /own on the portal host, so its calls are accepted even after the page
// breaks JSON, prompt, call, apply, bind and event functions.
TEST_F(BridgeAttack, APortalThatChangesBuiltInsIsStillUnderstood) {
    const std::string url = Own("/own");
    browser->Navigate(url);
    ASSERT_TRUE(WaitLoaded(view(), url));
    // What old page libraries do to the built-ins, and worse.
    EvalJs(view(),
           "Array.prototype.toJSON = function () { return 'array'; };"
           "Object.prototype.toJSON = function () { return 'object'; };"
           "String.prototype.toJSON = function () { return 'string'; };"
           "JSON.stringify = () => 'broken'; JSON.parse = () => ({});"
           "Function.prototype.call = Function.prototype.apply = function () { return 'x'; };"
           "Function.prototype.bind = function () { return () => 'x'; };"
           "String.prototype.slice = String.prototype.toLowerCase = () => 'x';"
           "EventTarget.prototype.dispatchEvent = () => true;"
           "window.CustomEvent = function () { return {}; };"
           "Object.defineProperty(Object.prototype, 'detail', {get() { return 'x'; }});"
           "window.prompt = () => null; 1");
    EXPECT_EQ(EvalJs(view(), "window.external.WD_JAPI('OpenGame', 'http://g/?a=1|7|星辉一区')"),
              "undefined");
    // The lowercase name wd_japi is also answered, returning the API version as the string 1.
    EXPECT_EQ(EvalJs(view(), "window.external.wd_japi('getApiVersion')"), "1");
    EXPECT_EQ(EvalJs(view(), "window.external.WD_JAPI('ShowIM', 'a|b')"), "undefined");
    // Navigate is not offered: calling it throws a TypeError.
    EXPECT_EQ(EvalJs(view(), "window.external.Navigate('x')"), "error:TypeError");
    // Only the two WD_JAPI calls reach owner, each as its method, a colon and its argument string.
    EXPECT_EQ(owner.calls,
              (std::vector<std::string>{"OpenGame:http://g/?a=1|7|星辉一区", "ShowIM:a|b"}));
}

TEST_F(BridgeAttack, AMarkerKnownToAPageOfAnotherOriginStillTellsItsMainFrame) {
    // Should the marker ever leak, a main frame cannot pass for one of the
    // portal's origin.
    const std::string url = Other("/own");
    // The main frame itself is on localhost, so its origin differs from the portal's.
    browser->Navigate(url);
    ASSERT_TRUE(WaitLoaded(view(), url));
    const std::string forged =
        "{\"o\":\"" + Portal() + "\",\"t\":true,\"m\":\"WD_JAPI\",\"a\":[\"OpenGame\",\"x\"]}";
    // The browser's own marker, carrying a message that claims the portal, must produce no call on
    // owner.
    EvalJs(view(), "prompt(" + JsString(browser->marker()) + ", " + JsString(forged) + ")");
    EXPECT_EQ(owner.calls, std::vector<std::string>{});
    // No page dialog either: the prompt is taken by the bridge and not passed on as an ordinary
    // dialog.
    EXPECT_TRUE(page_dialogs.empty());
}

}  // namespace
}  // namespace zelvane
