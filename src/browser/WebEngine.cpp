#include "browser/WebEngine.h"

#include <glib.h>

namespace zelvane {

WebEngine& WebEngine::Get() {
    // Lives until the process ends: web views may still be finishing when the
    // launcher goes.
    static WebEngine* engine = new WebEngine();
    return *engine;
}

WebEngine::WebEngine() {
    gchar* data = g_build_filename(g_get_user_data_dir(), "zelvane", "web", nullptr);
    gchar* cache = g_build_filename(g_get_user_cache_dir(), "zelvane", "web", nullptr);
    m_dataDir = data;
    m_cacheDir = cache;
    g_free(data);
    g_free(cache);
    m_dataManager =
        webkit_website_data_manager_new("base-data-directory", m_dataDir.c_str(),
                                        "base-cache-directory", m_cacheDir.c_str(), nullptr);
    m_context = webkit_web_context_new_with_website_data_manager(m_dataManager);
    // The portal keeps the player signed in with cookies across starts.
    gchar* cookies = g_build_filename(m_dataDir.c_str(), "cookies.sqlite", nullptr);
    webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(m_context),
                                                 cookies, WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    g_free(cookies);
    webkit_web_context_set_cache_model(m_context, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
}

}  // namespace zelvane
