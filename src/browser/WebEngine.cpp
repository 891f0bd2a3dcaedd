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
    data_dir_ = data;
    cache_dir_ = cache;
    g_free(data);
    g_free(cache);
    data_manager_ =
        webkit_website_data_manager_new("base-data-directory", data_dir_.c_str(),
                                        "base-cache-directory", cache_dir_.c_str(), nullptr);
    m_context = webkit_web_context_new_with_website_data_manager(data_manager_);
    // The portal keeps the player signed in with cookies across starts.
    gchar* cookies = g_build_filename(data_dir_.c_str(), "cookies.sqlite", nullptr);
    webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(m_context),
                                                 cookies, WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    g_free(cookies);
    webkit_web_context_set_cache_model(m_context, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
}

}  // namespace zelvane
