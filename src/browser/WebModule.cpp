#include "browser/WebModule.h"

#include "browser/CWebDlg.h"
#include "browser/WebEngine.h"

extern "C" __attribute__((visibility("default"))) zelvane::IPortalDialog* zelvane_create_portal(
    zelvane::IPortalHost& launcher) {
    return new zelvane::CWebDlg(launcher);
}

extern "C" __attribute__((visibility("default"))) zelvane::IWebSession* zelvane_web_session() {
    return &zelvane::WebEngine::Get();
}
