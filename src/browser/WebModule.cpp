#include "browser/WebModule.h"

#include "browser/CServiceChat.h"
#include "browser/CWebDlg.h"
#include "browser/CWebPopup.h"
#include "browser/WebEngine.h"

extern "C" __attribute__((visibility("default"))) zelvane::IPortalDialog* zelvane_create_portal(
    zelvane::ILauncher& launcher) {
    return new zelvane::CWebDlg(launcher);
}

extern "C" __attribute__((visibility("default"))) zelvane::IWebPopup* zelvane_create_web_popup(
    const zelvane::WebPopupOptions& options) {
    return new zelvane::CWebPopup(options);
}

extern "C" __attribute__((visibility("default"))) zelvane::IServiceChat*
zelvane_create_service_chat(const zelvane::ServiceChatOptions& options) {
    return new zelvane::CServiceChat(options);
}

extern "C" __attribute__((visibility("default"))) void zelvane_clear_web_data(void (*done)(void*),
                                                                              void* data) {
    zelvane::WebEngine::Get().ClearDataExceptCookies([done, data] { done(data); });
}
