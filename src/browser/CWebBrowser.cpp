/*
 * Wraps a WebKit view for the client's windows. The constructor builds a user content manager
 * carrying the bridge scripts, then the settings and the view, and connects the view's signals to
 * static callbacks that recover the object from their user data. A page's `window.external` call
 * reaches OnScriptDialog as a prompt carrying the marker; HandleBridgeCall checks the claimed
 * origin against the committed one and answers through CJSDispatch. For navigation, OnDecidePolicy
 * records each request, turning those the client began through Navigate into kClient ones, and
 * OnResourceLoadStarted gathers the recorded requests for the main resource's address into one
 * MainFrameNavigation. OnLoadChanged keeps the committed origin and the page shown in place of
 * another, and reports silent failures and finished loads.
 */
#include "browser/CWebBrowser.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>

#include "browser/BridgeContent.h"
#include "browser/BridgeMessage.h"
#include "browser/BridgeScripts.h"
#include "browser/WebEngine.h"
#include "net/PortalEndpoints.h"

namespace zelvane {
namespace {

// Requests that no main-frame load claimed were a sub-frame's; only the latest
// few are kept.
constexpr size_t kMaxRequests = 32;
// At most eight addresses from Navigate wait for their request; a ninth Navigate drops the oldest,
// so addresses whose request never comes cannot pile up.
constexpr size_t kMaxOwnLoads = 8;

// Links, form submissions and other navigations all count as the page's own here; RememberRequest
// may later turn such a kPage into kClient.
NavigationCause CauseOf(WebKitNavigationType type) {
    switch (type) {
        case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD: return NavigationCause::kHistory;
        case WEBKIT_NAVIGATION_TYPE_RELOAD:
        case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED: return NavigationCause::kReload;
        case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
        case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
        case WEBKIT_NAVIGATION_TYPE_OTHER: break;
    }
    return NavigationCause::kPage;
}

}  // namespace

// `options.trusted` is moved into the dispatcher here, so the constructor body reads only the
// other options.
CWebBrowser::CWebBrowser(WebEngine& engine, PageCommandHandler commands, BrowserOptions options,
                         BrowserEvents events)
    : m_external(std::move(commands), std::move(options.trusted)), m_events(std::move(events)) {
    const BridgeContent& bridge = engine.bridge();
    m_marker = bridge.marker();
    m_content = GObjectPtr<WebKitUserContentManager>::Adopt(webkit_user_content_manager_new());
    // The painted script is added only when someone listens, and the signal's detail must match
    // the name that script posts to.
    bridge.AddTo(m_content.get(), static_cast<bool>(m_events.painted), options.no_scroll);
    if (m_events.painted) {
        g_signal_connect(m_content.get(),
                         (std::string("script-message-received::") + kPaintedMessage).c_str(),
                         G_CALLBACK(&CWebBrowser::OnPaintedMessage), this);
    }

    // Developer tools, windows opened by script and swipe navigation are off; the acceleration
    // policy is forced one way or the other by the option.
    const auto settings = GObjectPtr<WebKitSettings>::Adopt(webkit_settings_new_with_settings(
        "enable-developer-extras", FALSE, "javascript-can-open-windows-automatically", FALSE,
        "hardware-acceleration-policy",
        options.accelerated ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS
                            : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER,
        "enable-back-forward-navigation-gestures", FALSE, nullptr));
    // A related view brings its engine's context with it.
    gpointer view = options.related
                        ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", options.related,
                                       "user-content-manager", m_content.get(), "settings",
                                       settings.get(), nullptr)
                        : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", engine.context(),
                                       "user-content-manager", m_content.get(), "settings",
                                       settings.get(), nullptr);
    // The view is born floating; the browser holds it for good.
    m_view = GObjectPtr<WebKitWebView>::Adopt(WEBKIT_WEB_VIEW(g_object_ref_sink(view)));
    m_widget = Glib::wrap(GTK_WIDGET(m_view.get()));
    // Every handler gets `this` as its data, which is what the destructor disconnects by.
    ConnectSignals();
    gtk_widget_show(GTK_WIDGET(m_view.get()));
}

CWebBrowser::~CWebBrowser() {
    // No callback may reach this object once it is gone.
    g_signal_handlers_disconnect_by_data(m_view.get(), this);
    // The content manager's painted handler is bound to this object too and must go as well.
    g_signal_handlers_disconnect_by_data(m_content.get(), this);
    webkit_web_view_stop_loading(m_view.get());
    // Destroyed, not only let go: the toolkit's wrapper holds the view too,
    // and only a destroy makes every holder give it up, so that the view and
    // its page go now.
    gtk_widget_destroy(GTK_WIDGET(m_view.get()));
}

void CWebBrowser::ConnectSignals() {
    g_signal_connect(view(), "script-dialog", G_CALLBACK(&CWebBrowser::OnScriptDialog), this);
    g_signal_connect(view(), "context-menu", G_CALLBACK(&CWebBrowser::OnContextMenu), this);
    g_signal_connect(view(), "load-changed", G_CALLBACK(&CWebBrowser::OnLoadChanged), this);
    g_signal_connect(view(), "load-failed", G_CALLBACK(&CWebBrowser::OnLoadFailed), this);
    g_signal_connect(view(), "resource-load-started",
                     G_CALLBACK(&CWebBrowser::OnResourceLoadStarted), this);
    g_signal_connect(view(), "decide-policy", G_CALLBACK(&CWebBrowser::OnDecidePolicy), this);
    g_signal_connect(view(), "create", G_CALLBACK(&CWebBrowser::OnCreate), this);
    g_signal_connect(view(), "key-press-event", G_CALLBACK(&CWebBrowser::OnKeyPress), this);
    g_signal_connect(view(), "web-process-terminated",
                     G_CALLBACK(&CWebBrowser::OnWebProcessTerminated), this);
}

// The message's content is ignored: the painted script posts an empty string.
void CWebBrowser::OnPaintedMessage(WebKitUserContentManager*, gpointer, gpointer self) {
    auto* browser = static_cast<CWebBrowser*>(self);
    if (browser->m_events.painted) browser->m_events.painted();
}

// When a page of the window's own stood in for another, the address it stood for is reported, not
// the about:blank the view holds.
void CWebBrowser::OnWebProcessTerminated(WebKitWebView* view,
                                         WebKitWebProcessTerminationReason reason, gpointer self) {
    // Only an end we asked for is no news.
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    auto* browser = static_cast<CWebBrowser*>(self);
    if (!browser->m_events.web_process_ended) return;
    const char* uri = webkit_web_view_get_uri(view);
    browser->m_events.web_process_ended(browser->m_showingPageFor ? *browser->m_showingPageFor
                                                                  : std::string(uri ? uri : ""));
}

// The address is read back from the view right after the load begins, so that RememberRequest
// compares it against the same text the request will carry.
void CWebBrowser::Navigate(const std::string& url) {
    webkit_web_view_load_uri(view(), url.c_str());
    // The view reports the address as the engine will request it.
    const char* uri = webkit_web_view_get_uri(view());
    RememberOwnLoad(uri ? uri : url);
}

void CWebBrowser::Refresh() {
    // The engine would reload a page shown in place of another as about:blank.
    if (m_showingPageFor) {
        Navigate(*m_showingPageFor);
        return;
    }
    webkit_web_view_reload(view());
}

void CWebBrowser::Stop() {
    webkit_web_view_stop_loading(view());
}

// Set before loading so that the next commit in OnLoadChanged moves it into m_showingPageFor.
void CWebBrowser::ShowInPlaceOf(const std::string& uri, const std::string& html) {
    m_pageInPlaceOf = uri;
    webkit_web_view_load_alternate_html(view(), html.c_str(), uri.c_str(), nullptr);
}

void CWebBrowser::Focus() {
    gtk_widget_grab_focus(GTK_WIDGET(view()));
}

// Once eight are held, the front entry is erased before the new one is appended.
void CWebBrowser::RememberOwnLoad(std::string uri) {
    if (m_ownLoads.size() == kMaxOwnLoads) m_ownLoads.erase(m_ownLoads.begin());
    m_ownLoads.push_back(std::move(uri));
}

// Only a request the page would otherwise own can be claimed, so a reload or history step to an
// address keeps its cause. Each match uses up one entry: after Navigate("a") twice, two requests
// for "a" become kClient and a third stays kPage.
void CWebBrowser::RememberRequest(const std::string& uri, NavigationRequest request) {
    if (request.cause == NavigationCause::kPage) {
        auto own = std::find(m_ownLoads.begin(), m_ownLoads.end(), uri);
        if (own != m_ownLoads.end()) {
            m_ownLoads.erase(own);
            request.cause = NavigationCause::kClient;
        }
    }
    // Thirty-two unclaimed requests at most; the oldest goes first.
    if (m_requests.size() == kMaxRequests) m_requests.erase(m_requests.begin());
    m_requests.emplace_back(uri, std::move(request));
}

// A call from a sub-frame keeps the origin its script reported. A main-frame call whose origin
// differs from the committed one is answered with an empty origin, so it gets only what untrusted
// pages get, such as the version answer.
std::string CWebBrowser::HandleBridgeCall(const char* payload) {
    BridgeCall call = DecodeBridgeCall(payload);
    // The main frame's origin is known here; a call that claims to come from
    // the main frame must come from the page it shows.
    if (call.main_frame && call.origin != m_committedOrigin) call.origin.clear();
    return EncodeBridgeReply(m_external.Call(call.name, call.args, call.origin));
}

// FALSE leaves ordinary dialogs, and prompts without the marker, to the engine; TRUE with the text
// set makes the carrier's prompt() return the encoded reply.
gboolean CWebBrowser::OnScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
    auto* self = static_cast<CWebBrowser*>(data);
    if (webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_PROMPT ||
        self->m_marker != webkit_script_dialog_get_message(dialog)) {
        return FALSE;
    }
    std::string reply =
        self->HandleBridgeCall(webkit_script_dialog_prompt_get_default_text(dialog));
    webkit_script_dialog_prompt_set_text(dialog, reply.c_str());
    return TRUE;
}

gboolean CWebBrowser::OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                    WebKitHitTestResult*, gpointer) {
    // Returning TRUE suppresses the context menu.
    return TRUE;
}

void CWebBrowser::OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<CWebBrowser*>(data);
    const char* uri = webkit_web_view_get_uri(view);
    std::string address = uri ? uri : "";
    if (event == WEBKIT_LOAD_STARTED) {
        // Kept so that the commit can tell whether about:blank was what this load asked for.
        self->m_startedAddress = address;
        return;
    }
    // The address started is cleared as it is reported. When the window shows its own page, this
    // blank commit returns early and updates neither the origin nor the page stood in for.
    if (event == WEBKIT_LOAD_COMMITTED && address == "about:blank" &&
        self->m_startedAddress != address && self->m_events.load_failed) {
        // The engine gives up on some addresses (a port it never connects to)
        // without reporting a failure: it shows an empty page instead.
        const std::string wanted = std::exchange(self->m_startedAddress, std::string());
        if (self->m_events.load_failed(wanted)) return;
    }
    if (event == WEBKIT_LOAD_COMMITTED) {
        // This origin is the one HandleBridgeCall requires of main-frame calls and the one the
        // next MainFrameNavigation names as `from_origin`.
        self->m_committedOrigin = OriginOf(address);
        // The next page to commit after ShowInPlaceOf is the one it shows.
        self->m_showingPageFor = std::exchange(self->m_pageInPlaceOf, std::nullopt);
    } else if (event == WEBKIT_LOAD_FINISHED && self->m_events.document_complete) {
        self->m_events.document_complete(address);
    }
}

gboolean CWebBrowser::OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer data) {
    auto* self = static_cast<CWebBrowser*>(data);
    // Responses pass untouched; only navigation decisions are inspected.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    std::string address = uri ? uri : "";
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        // The engine is told to ignore the new window before the hosting window hears of its
        // address.
        webkit_policy_decision_ignore(decision);
        if (self->m_events.new_window) self->m_events.new_window(address);
        return TRUE;
    }
    NavigationRequest request;
    request.cause = CauseOf(webkit_navigation_action_get_navigation_type(action));
    SoupMessageHeaders* headers =
        webkit_uri_request_get_http_headers(webkit_navigation_action_get_request(action));
    if (const char* referrer =
            headers ? soup_message_headers_get_one(headers, "Referer") : nullptr) {
        request.referrer = referrer;
    }
    // Every navigation is allowed; FALSE leaves the decision to the engine's default.
    self->RememberRequest(address, std::move(request));
    return FALSE;
}

gboolean CWebBrowser::OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                                   gpointer data) {
    auto* self = static_cast<CWebBrowser*>(data);
    // A load that another took the place of, a navigation a policy stopped or
    // a download did not fail to reach anything. A port the engine refuses to
    // use did: the address can never be reached.
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
        (error->domain == WEBKIT_POLICY_ERROR &&
         error->code != WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT) ||
        g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD)) {
        // FALSE lets the engine carry on with its own handling of the failure.
        return FALSE;
    }
    // TRUE, when the window showed a page of its own, stops the engine from showing its error
    // page.
    return self->m_events.load_failed && self->m_events.load_failed(uri ? uri : "");
}

void CWebBrowser::OnResourceLoadStarted(WebKitWebView* view, WebKitWebResource* resource,
                                        WebKitURIRequest* request, gpointer data) {
    auto* self = static_cast<CWebBrowser*>(data);
    // Sub-resources and sub-frames' loads are skipped; only the main resource opens a main-frame
    // navigation.
    if (resource != webkit_web_view_get_main_resource(view)) return;
    MainFrameNavigation navigation;
    const char* uri = webkit_uri_request_get_uri(request);
    navigation.uri = uri ? uri : "";
    // Read before this load commits, so it is still the origin of the page being left.
    navigation.from_origin = self->m_committedOrigin;
    auto& pending = self->m_requests;
    // Every recorded request for exactly this address is taken, oldest first; requests for other
    // addresses stay until the cap pushes them out.
    for (auto it = pending.begin(); it != pending.end();) {
        if (it->first == navigation.uri) {
            navigation.requests.push_back(std::move(it->second));
            it = pending.erase(it);
        } else {
            ++it;
        }
    }
    if (self->m_events.main_frame_navigation) self->m_events.main_frame_navigation(navigation);
}

GtkWidget* CWebBrowser::OnCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
    auto* self = static_cast<CWebBrowser*>(data);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (self->m_events.new_window) self->m_events.new_window(uri ? uri : "");
    // Returning null creates no new view.
    return nullptr;
}

gboolean CWebBrowser::OnKeyPress(GtkWidget*, GdkEventKey* key, gpointer data) {
    auto* self = static_cast<CWebBrowser*>(data);
    // Escape is swallowed before anything else, so neither the page nor the key filter ever sees
    // it.
    if (key->keyval == GDK_KEY_Escape) return TRUE;
    if (key->keyval == GDK_KEY_F4 && (key->state & GDK_MOD1_MASK)) {
        if (self->m_events.exit_prompt) self->m_events.exit_prompt();
        return TRUE;
    }
    // FALSE passes the key on to the page.
    if (self->m_events.key_filter && self->m_events.key_filter(*key)) return TRUE;
    return FALSE;
}

}  // namespace zelvane
