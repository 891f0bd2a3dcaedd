#pragma once

#include <gtkmm/widget.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "browser/CJSDispatch.h"
#include "browser/IJSDispatch.h"

namespace zelvane {

// The page events a hosting window may subscribe to. A cancel flag set by a
// handler stops what the event announces.
struct BrowserEvents {
    std::function<void(const std::string& uri)> document_complete;
    std::function<void(const std::string& uri)> navigate_complete;
    std::function<void(const std::string& uri, bool& cancel)> before_navigate;
    // A page asks for a new window. The browser never opens one itself.
    std::function<void(const std::string& uri)> new_window;
    std::function<void(const std::string& title)> title_change;
    // The page called window.close().
    std::function<void()> window_closing;
    // The hosting window's own keys, after Escape and Alt+F4; true swallows.
    std::function<bool(const GdkEventKey& key)> key_filter;
};

struct BrowserOptions {
    // Pop-ups show their pages without scroll bars.
    bool no_scroll = false;
    // Whether a page origin may send commands with an effect.
    std::function<bool(std::string_view origin)> trusted;
};

// A web view for the client's own windows: no context menu, no script error
// dialogs, `window.external` in every frame of every page, and the keyboard
// rule every hosting window shares (Escape does nothing, Alt+F4 asks before
// quitting).
class CWebBrowser {
public:
    CWebBrowser(IJSDispatch& owner, BrowserOptions options, BrowserEvents events);
    ~CWebBrowser();
    CWebBrowser(const CWebBrowser&) = delete;
    CWebBrowser& operator=(const CWebBrowser&) = delete;

    Gtk::Widget& widget() { return *m_widget; }
    WebKitWebView* view() const { return m_view; }

    void Navigate(const std::string& url);
    void Refresh();
    void Stop();

    // The text the injected script uses to reach this browser's bridge.
    const std::string& marker() const { return m_marker; }

private:
    static gboolean OnScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self);
    static gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                  WebKitHitTestResult*, gpointer);
    static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
    static GtkWidget* OnCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer self);
    static void OnTitle(GObject* view, GParamSpec*, gpointer self);
    static void OnClose(WebKitWebView*, gpointer self);
    static gboolean OnKeyPress(GtkWidget*, GdkEventKey* key, gpointer self);

    std::string HandleBridgeCall(const char* payload);
    void ConnectSignals();

    CJSDispatch m_external;
    BrowserEvents m_events;
    std::string m_marker;
    WebKitWebView* m_view = nullptr;
    Gtk::Widget* m_widget = nullptr;
};

}  // namespace zelvane
