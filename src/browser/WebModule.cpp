#include "browser/WebModule.h"

#include "browser/CWebDlg.h"
#include "browser/CWebPopup.h"

extern "C" __attribute__((visibility("default"))) zelvane::IPortalDialog* zelvane_create_portal(
    zelvane::ILauncher& launcher) {
    return new zelvane::CWebDlg(launcher);
}

extern "C" __attribute__((visibility("default"))) zelvane::IWebPopup* zelvane_create_web_popup(
    const zelvane::WebPopupSpec& spec) {
    return new zelvane::CWebPopup(spec);
}
