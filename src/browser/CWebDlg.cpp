#include "browser/CWebDlg.h"

#include <gdk/gdkkeysyms.h>
#include <glib.h>

#include "app/CMainWnd.h"
#include "browser/SplitGameInfo.h"
#include "platform/OpenUri.h"

namespace zelvane {
namespace {

// WebKit hands addresses over percent-encoded; the marker is looked for in the
// address as the page wrote it, too.
bool ContainsMarker(const std::string& uri, std::string_view marker) {
    if (uri.find(marker) != std::string::npos) return true;
    gchar* decoded = g_uri_unescape_string(uri.c_str(), nullptr);
    bool found = decoded && std::string_view(decoded).find(marker) != std::string_view::npos;
    g_free(decoded);
    return found;
}

}  // namespace

CWebDlg::CWebDlg(CMainWnd& launcher, PortalHosts hosts)
    : m_launcher(launcher), m_hosts(std::move(hosts)) {
    BrowserOptions options;
    options.no_scroll = false;
    const std::string portal = HttpOrigin(m_hosts.portal);
    options.trusted = [portal](std::string_view origin) { return origin == portal; };

    BrowserEvents events;
    events.document_complete = [this](const std::string&) { OnDocumentComplete(); };
    events.before_navigate = [this](const std::string& uri, bool&) { OnBeforeNavigate2(uri); };
    events.new_window = [this](const std::string& uri) { OnNewWindow3(uri); };
    events.key_filter = [this](const GdkEventKey& key) { return OnKey(key); };

    m_pBrowser = std::make_unique<CWebBrowser>(*this, std::move(options), std::move(events));
    m_box.add(m_pBrowser->widget());
    m_pBrowser->Navigate(SignInUrl(m_hosts, m_launcher.m_strUid, m_launcher.m_strSuid));
}

CWebDlg::~CWebDlg() = default;

void CWebDlg::Reload() {
    if (m_pBrowser) m_pBrowser->Refresh();
}

void CWebDlg::Close() {
    if (!m_pBrowser) return;
    m_pBrowser->Stop();
    m_pBrowser.reset();
    m_box.hide();
}

void CWebDlg::OnShowBindBtn() { m_launcher.m_bPromoFlag = 0; }

void CWebDlg::OnOpenGame(std::string parameter) {
    GameInfo info = SplitGameInfo(parameter);
    m_launcher.m_strGameUrl = std::move(info.address);
    m_launcher.m_strServerName = std::move(info.server_name);
    m_launcher.OnOpenGame();
}

void CWebDlg::OnShowIM(std::string parameter) {
    m_launcher.m_strImText = std::move(parameter);
    m_launcher.PostPassImText();
}

void CWebDlg::OnOpenPay(std::string parameter) { m_launcher.m_strPayUrl = std::move(parameter); }

void CWebDlg::OnNewWindow3(const std::string& uri) {
    // The new window itself is never opened here.
    if (uri.find("client=1") != std::string::npos) {
        m_launcher.m_strGameUrl = uri;
        return;
    }
    OpenInDefaultBrowser(uri);
}

void CWebDlg::OnBeforeNavigate2(const std::string& uri) {
    if (!ContainsMarker(uri, "client = 1")) return;
    m_launcher.m_strGameUrl = uri;
    m_launcher.OnOpenGame();
}

void CWebDlg::OnDocumentComplete() {
    if (m_launcher.m_bPageLoading == 0) return;
    m_launcher.m_bPageLoading = 0;
    // Part of the launcher's face: while the launcher is hidden it is hidden too.
    m_box.show();
}

bool CWebDlg::OnKey(const GdkEventKey& key) {
    // No reload from the keyboard.
    return key.keyval == GDK_KEY_F5;
}

}  // namespace zelvane
