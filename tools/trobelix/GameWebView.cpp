#include "GameWebView.h"

#include <string>

#include "base/GObjectPtr.h"

namespace zelvane {
namespace {

std::string UnderXdg(const char* base) {
    gchar* path = g_build_filename(base, "zelvane", "view", nullptr);
    std::string out = path;
    g_free(path);
    return out;
}

WebKitWebContext* GameWebContext() {
    const std::string data = UnderXdg(g_get_user_data_dir());
    const std::string cache = UnderXdg(g_get_user_cache_dir());
    const auto manager =
        GObjectPtr<WebKitWebsiteDataManager>::Adopt(webkit_website_data_manager_new(
            "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
    return webkit_web_context_new_with_website_data_manager(manager.get());
}

gboolean NoContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                       gpointer) {
    return TRUE;
}

}  // namespace

WebKitWebView* NewGameWebView() {
    // The view holds the context from here on.
    const auto context = GObjectPtr<WebKitWebContext>::Adopt(GameWebContext());
    auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context.get()));
    // The page is drawn in software: the view sits in another process's
    // window, and machines without a GPU (or a display without GL) still
    // show the game.
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    g_signal_connect(view, "context-menu", G_CALLBACK(&NoContextMenu), nullptr);
    return view;
}

}  // namespace zelvane
