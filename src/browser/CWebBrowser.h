#pragma once

#include <gtkmm/widget.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/GObjectPtr.h"
#include "browser/CJSDispatch.h"
#include "hostshare/HiddenMute.h"
#include "seam/PageCommand.h"

namespace zelvane {

class WebEngine;

// What made the browser load an address.
enum class NavigationCause {
    kPage,     // a link, a form or a page's script
    kReload,   // a reload, or a form sent again
    kHistory,  // back or forward
    kClient,   // the client itself (Navigate, its own error page)
};

// One request to load an address in some frame, as the engine decided it.
struct NavigationRequest {
    NavigationCause cause = NavigationCause::kPage;
    // The Referer the request carries, empty when none.
    std::string referrer;
};

// The main frame begins to load `uri`. The engine does not say which frame a
// request is for, so `requests` holds every request for this address decided
// since the main frame last began a load: the main frame's own among them, and
// any frame's that asked for the same address meanwhile.
struct MainFrameNavigation {
    std::string uri;
    // The origin of the page the main frame shows until this one commits.
    std::string from_origin;
    std::vector<NavigationRequest> requests;
};

// The page events a hosting window may subscribe to.
struct BrowserEvents {
    std::function<void(const std::string& uri)> document_complete;
    // The main frame's document has been parsed and drawn on screen, long
    // before its pictures and other parts may have come: once a document.
    std::function<void()> painted;
    std::function<void(const MainFrameNavigation& navigation)> main_frame_navigation;
    // The main frame's page could not be loaded (not when another load took
    // its place). True when the window showed a page of its own for it.
    std::function<bool(const std::string& uri)> load_failed;
    // The page's web process ended on its own (it crashed, or ran out of
    // memory): the view shows nothing live any more. `uri` is the address it
    // showed, or the one our page stood in for.
    std::function<void(const std::string& uri)> web_process_ended;
    // A page asks for a new window. The browser never opens one itself.
    std::function<void(const std::string& uri)> new_window;
    // Alt+F4: the hosting window asks before the program quits.
    std::function<void()> exit_prompt;
    // The hosting window's own keys, after Escape and Alt+F4; true swallows.
    std::function<bool(const GdkEventKey& key)> key_filter;
};

struct BrowserOptions {
    // Pop-ups show their pages without scroll bars.
    bool no_scroll = false;
    // Drawn by the engine's accelerated renderer. A view whose window is an X
    // window of its own inside another (a pop-up over the game view) needs
    // it: the engine's software path leaves such a window black.
    bool accelerated = false;
    // A view whose web process this one shares, or null for the engine's
    // choice. Only read while the browser is made.
    WebKitWebView* related = nullptr;
    // Whether a page origin may send commands with an effect.
    std::function<bool(std::string_view origin)> trusted;
};

// A web view for the client's own windows: no context menu, no script error
// dialogs, `window.external` in every frame of every page, and the keyboard
// rule every hosting window shares (Escape does nothing, Alt+F4 asks before
// quitting). The commands of the pages it trusts go to `commands`, inside the
// page's call.
class CWebBrowser {
public:
    // `engine` gives the view its context and bridge; it outlives the browser.
    CWebBrowser(WebEngine& engine, PageCommandHandler commands, BrowserOptions options,
                BrowserEvents events);
    ~CWebBrowser();
    CWebBrowser(const CWebBrowser&) = delete;
    CWebBrowser& operator=(const CWebBrowser&) = delete;

    Gtk::Widget& widget() { return *m_widget; }
    WebKitWebView* view() const { return m_view.get(); }

    void Navigate(const std::string& url);
    void Refresh();
    void Stop();
    // Shows `html` in place of the page at `uri` that could not be loaded;
    // Refresh then tries `uri` again.
    void ShowInPlaceOf(const std::string& uri, const std::string& html);
    // Gives the page the keyboard focus within its window.
    void Focus();
    // The boss key hid the page's window, or showed it again: hidden, the
    // page is muted; shown, it has the sound it had.
    void SetHidden(bool hidden) { hidden ? m_mute.Hide(view()) : m_mute.Show(view()); }

    // The text the injected script uses to reach the bridge.
    const std::string& marker() const { return m_marker; }

private:
    static gboolean OnScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self);
    static gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                  WebKitHitTestResult*, gpointer);
    static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                                 gpointer self);
    static void OnResourceLoadStarted(WebKitWebView* view, WebKitWebResource* resource,
                                      WebKitURIRequest* request, gpointer self);
    static gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
    static GtkWidget* OnCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer self);
    static gboolean OnKeyPress(GtkWidget*, GdkEventKey* key, gpointer self);
    static void OnPaintedMessage(WebKitUserContentManager*, gpointer message, gpointer self);
    static void OnWebProcessTerminated(WebKitWebView* view,
                                       WebKitWebProcessTerminationReason reason, gpointer self);

    std::string HandleBridgeCall(const char* payload);
    void ConnectSignals();
    void RememberOwnLoad(std::string uri);
    void RememberRequest(const std::string& uri, NavigationRequest request);

    CJSDispatch m_external;
    BrowserEvents m_events;
    std::string m_marker;
    // The origin of the page the main frame shows now.
    std::string m_committedOrigin;
    // The address a page of the window's own stands in for: about to commit,
    // and shown now.
    std::optional<std::string> m_pageInPlaceOf;
    std::optional<std::string> m_showingPageFor;
    // The address the main frame last started to load.
    std::string m_startedAddress;
    // Addresses the client itself asked for whose requests are still to come.
    std::vector<std::string> m_ownLoads;
    // Requests decided but not yet claimed by a main-frame load, oldest first.
    std::vector<std::pair<std::string, NavigationRequest>> m_requests;
    GObjectPtr<WebKitWebView> m_view;
    GObjectPtr<WebKitUserContentManager> m_content;
    Gtk::Widget* m_widget = nullptr;
    HiddenMute m_mute;
};

}  // namespace zelvane
