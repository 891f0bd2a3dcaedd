#include "browser/WebModule.h"

#include "app/CMainWnd.h"
#include "browser/CWebDlg.h"

extern "C" __attribute__((visibility("default"))) zelvane::IPortalDialog* zelvane_create_portal(
    zelvane::CMainWnd& launcher) {
    return new zelvane::CWebDlg(launcher, launcher.m_hosts);
}
