/*
 * Sets up one WebKit context over a private website data manager and serves it to the client's web
 * windows. The constructor builds the data manager first and takes its data and cache folders. It
 * then builds the context on that manager and, only when a data folder exists, keeps cookies in an
 * SQLite file there. ReadCookies and ClearDataExceptCookies are asynchronous: each hands its
 * callback to a GLib async call, and a local finisher takes it back and runs it on completion. The
 * Make methods create the popup, service chat and portal dialog, each given this engine.
 */
#include "browser/WebEngine.h"

#include "base/CallbackData.h"
#include "base/WebAddress.h"
#include "browser/CServiceChat.h"
#include "browser/CWebDlg.h"
#include "browser/CWebPopup.h"
#include "hostshare/PrivateWebData.h"

#include <glib.h>

#include <memory>
#include <vector>

namespace zelvane {
namespace {

void OnDataCleared(GObject* manager, GAsyncResult* result, gpointer data) {
    const auto done = CallbackData<std::function<void()>>::Take(data);
    // The error pointer is null, so a failed clear is ignored and done runs either way.
    webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(manager), result, nullptr);
    // An empty callback is skipped.
    if (*done) (*done)();
}

}  // namespace

WebEngine::WebEngine() {
    WebDataFolders folders;
    m_dataManager =
        GObjectPtr<WebKitWebsiteDataManager>::Adopt(NewPrivateWebsiteDataManager("web", &folders));
    m_dataDir = std::move(folders.data);
    m_cacheDir = std::move(folders.cache);
    // m_dataManager is declared before m_context, so the context is released before the manager it
    // was built on.
    m_context = GObjectPtr<WebKitWebContext>::Adopt(
        webkit_web_context_new_with_website_data_manager(m_dataManager.get()));
    // The portal keeps the player signed in with cookies across starts, where
    // the player has a folder of their own to keep them in.
    if (!m_dataDir.empty()) {
        // The string from g_build_filename is the caller's to free, which happens right after it
        // is handed over.
        gchar* cookies = g_build_filename(m_dataDir.c_str(), "cookies.sqlite", nullptr);
        webkit_cookie_manager_set_persistent_storage(
            webkit_web_context_get_cookie_manager(m_context.get()), cookies,
            WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
        g_free(cookies);
    }
    webkit_web_context_set_cache_model(m_context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
}

// The views hold the context and the data manager themselves, so a page that
// is still finishing keeps what it needs; no view reaches the engine after
// its window has gone.
WebEngine::~WebEngine() = default;

namespace {

void OnCookiesRead(GObject* manager, GAsyncResult* result, gpointer data) {
    const auto done = CallbackData<CookiesReady>::Take(data);
    GList* list =
        webkit_cookie_manager_get_cookies_finish(WEBKIT_COOKIE_MANAGER(manager), result, nullptr);
    std::vector<HttpCookie> cookies;
    for (GList* item = list; item; item = item->next) {
        auto* c = static_cast<SoupCookie*>(item->data);
        HttpCookie cookie;
        // A null getter result becomes an empty string, and a missing path becomes "/".
        cookie.domain = soup_cookie_get_domain(c) ? soup_cookie_get_domain(c) : "";
        cookie.path = soup_cookie_get_path(c) ? soup_cookie_get_path(c) : "/";
        cookie.name = soup_cookie_get_name(c) ? soup_cookie_get_name(c) : "";
        cookie.value = soup_cookie_get_value(c) ? soup_cookie_get_value(c) : "";
        cookie.secure = soup_cookie_get_secure(c);
        cookie.http_only = soup_cookie_get_http_only(c);
        // Any other policy leaves same_site at HttpCookie's default.
        switch (soup_cookie_get_same_site_policy(c)) {
            case SOUP_SAME_SITE_POLICY_NONE: cookie.same_site = CookieSameSite::kNone; break;
            case SOUP_SAME_SITE_POLICY_STRICT: cookie.same_site = CookieSameSite::kStrict; break;
            case SOUP_SAME_SITE_POLICY_LAX: cookie.same_site = CookieSameSite::kLax; break;
        }
        // A cookie with no expiry date, a session cookie, keeps the default expires.
        if (GDateTime* expires = soup_cookie_get_expires(c))
            cookie.expires = g_date_time_to_unix(expires);
        cookies.push_back(std::move(cookie));
    }
    // The list owns its cookies and is freed only after each one is copied. On failure the list is
    // null, so the loop is skipped and done gets an empty vector.
    g_list_free_full(list, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
    (*done)(std::move(cookies));
}

}  // namespace

void WebEngine::ReadCookies(const std::string& url, CookiesReady done) {
    // Without a portal host there is no portal session to hand on.
    if (!IsWebAddress(url)) {
        // This answers at once, before ReadCookies returns.
        done({});
        return;
    }
    webkit_cookie_manager_get_cookies(webkit_web_context_get_cookie_manager(m_context.get()),
                                      url.c_str(), nullptr, &OnCookiesRead,
                                      CallbackData<CookiesReady>::Give(std::move(done)));
}

}  // namespace zelvane

namespace zelvane {

void WebEngine::ClearDataExceptCookies(std::function<void()> done) {
    // The engine outlives every request: nothing to cancel.
    const auto types =
        static_cast<WebKitWebsiteDataTypes>(WEBKIT_WEBSITE_DATA_ALL & ~WEBKIT_WEBSITE_DATA_COOKIES);
    // A timespan of 0 clears data of any age.
    webkit_website_data_manager_clear(m_dataManager.get(), types, 0, nullptr, &OnDataCleared,
                                      CallbackData<std::function<void()>>::Give(std::move(done)));
}

const BridgeContent& WebEngine::bridge() {
    // The content is made on the first call and then kept, so the reference stays valid while the
    // engine lives.
    if (!m_bridge) m_bridge = std::make_unique<BridgeContent>();
    return *m_bridge;
}

std::unique_ptr<IWebPopup> WebEngine::MakePopup(const WebPopupOptions& options) {
    return std::make_unique<CWebPopup>(*this, options);
}

std::unique_ptr<IServiceChat> WebEngine::MakeServiceChat(ServiceChatOptions options) {
    return std::make_unique<CServiceChat>(*this, std::move(options));
}

std::unique_ptr<IPortalDialog> WebEngine::MakePortal(IPortalHost& launcher) {
    return std::make_unique<CWebDlg>(launcher, *this);
}

}  // namespace zelvane
