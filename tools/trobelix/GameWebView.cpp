#include "GameWebView.h"

#include "base/GObjectPtr.h"
#include "hostshare/PrivateWebData.h"

namespace zelvane {
namespace {

WebKitWebContext* GameWebContext() {
    const auto manager =
        GObjectPtr<WebKitWebsiteDataManager>::Adopt(NewPrivateWebsiteDataManager("view"));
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
