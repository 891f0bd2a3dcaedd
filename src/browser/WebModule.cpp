#include "browser/WebModule.h"

#include "browser/CWebDlg.h"

extern "C" __attribute__((visibility("default"))) zelvane::IPortalDialog* zelvane_create_portal(
    zelvane::ILauncher& launcher) {
    return new zelvane::CWebDlg(launcher);
}
