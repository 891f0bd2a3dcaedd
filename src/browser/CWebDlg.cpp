#include "browser/CWebDlg.h"

#include <gdk/gdkkeysyms.h>
#include <glib.h>
#include <glibmm/main.h>

#include <algorithm>

#include "browser/SplitGameInfo.h"
#include "browser/WebEngine.h"
#include "hostshare/ErrorPage.h"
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

// The "client = 1" rule opens the game only for what the player does on the
// portal's own page: a link, a form or the page's script of the main frame,
// going to the portal host. Never for a reload or a move through the history
// (the reload after a game closes would open it again), never for a frame, and
// never for a page of another origin.
bool OpensGame(const MainFrameNavigation& navigation, const std::string& portal) {
    if (portal.empty() || !ContainsMarker(navigation.uri, "client = 1")) return false;
    if (OriginOf(navigation.uri) != portal || navigation.from_origin != portal) return false;
    if (navigation.requests.empty()) return false;
    return std::all_of(
        navigation.requests.begin(), navigation.requests.end(),
        [&](const NavigationRequest& request) {
            return request.cause == NavigationCause::kPage &&
                   (request.referrer.empty() || OriginOf(request.referrer) == portal);
        });
}

ErrorPageText PortalUnreachableText(const std::string& uri) {
    return {.title = "无法连接到游戏平台",
            .message = "登录页面暂时无法打开，请检查网络连接。",
            .hint = "网络恢复后，点击“重试”重新载入登录页面。",
            .button = "重试",
            .retry_address = uri};
}

// A build that names no portal: nothing to load, and no page to trust.
ErrorPageText NoPortalText() {
    return {.title = "未设置游戏平台地址",
            .message = "此客户端没有设置游戏平台的地址，无法打开登录页面。",
            .hint = "请安装游戏平台发布的客户端，或在 static.ini 的 [hosts] 中设置 portal。"};
}

// Our own page stands in for the sign-in page at this address, which is
// never loaded.
constexpr const char* kNoPortalAddress = "about:blank";

// How long our page shows after the sign-in page's web process ended, before
// the page is loaded again.
constexpr unsigned kCrashReloadSeconds = 2;

ErrorPageText PortalStoppedText(const std::string& uri, bool reloading) {
    return {.title = "游戏平台页面已停止运行",
            .message = reloading ? "登录页面意外停止运行，马上为您重新载入。"
                                 : "登录页面短时间内多次停止运行，已暂停自动重新载入。",
            .hint = "点击“重试”重新载入登录页面。",
            .button = "重试",
            .retry_address = uri};
}

}  // namespace

CWebDlg::CWebDlg(IPortalHost& launcher, WebEngine& engine)
    : m_launcher(launcher),
      m_engine(engine),
      m_signIn(launcher.signin()),
      m_hosts(launcher.hosts()) {
    BrowserOptions options;
    options.no_scroll = false;
    m_portalOrigin = HostOrigin(m_hosts.portal);
    options.trusted = [portal = m_portalOrigin](std::string_view origin) {
        return !portal.empty() && origin == portal;
    };

    BrowserEvents events;
    events.document_complete = [this](const std::string&) { OnDocumentComplete(); };
    events.main_frame_navigation = [this](const MainFrameNavigation& navigation) {
        OnBeforeNavigate2(navigation);
    };
    events.load_failed = [this](const std::string& uri) { return OnLoadFailed(uri); };
    events.new_window = [this](const std::string& uri) { OnNewWindow3(uri); };
    events.key_filter = [this](const GdkEventKey& key) { return OnKey(key); };
    events.exit_prompt = [this] { m_launcher.ConfirmExit(); };
    events.web_process_ended = [this](const std::string& uri) { OnWebProcessEnded(uri); };

    m_pBrowser = std::make_unique<CWebBrowser>(
        m_engine, [this](const PageCommand& command) { OnPageCommand(command); },
        std::move(options), std::move(events));
    m_box.add(m_pBrowser->widget());
    // The game window's pages join this page's web process: one process
    // fewer to start and to keep for as long as the player plays.
    m_engine.SetPortalView(m_pBrowser->view());
    if (m_portalOrigin.empty()) {
        ShowNoPortal();
        return;
    }
    m_pBrowser->Navigate(SignInUrl(m_hosts, m_signIn->m_strUid, m_signIn->m_strSuid));
}

CWebDlg::~CWebDlg() {
    Close();
}

void CWebDlg::SetScale(int width, int height, double zoom) {
    m_box.set_fixed_size(width, height);
    // The view keeps its zoom through every page it loads, ours included.
    if (m_pBrowser) webkit_web_view_set_zoom_level(m_pBrowser->view(), zoom);
}

void CWebDlg::Reload() {
    if (!m_pBrowser) return;
    if (m_portalOrigin.empty()) {
        ShowNoPortal();
        return;
    }
    m_pBrowser->Refresh();
}

void CWebDlg::ShowNoPortal() {
    m_pBrowser->ShowInPlaceOf(kNoPortalAddress, ErrorPageHtml(NoPortalText()));
}

void CWebDlg::Close() {
    m_crashReload.disconnect();
    if (!m_pBrowser) return;
    // Pages made from now on start a process of their own; those made
    // before keep the shared one, which lives while any page is in it.
    if (m_engine.portal_view() == m_pBrowser->view()) m_engine.SetPortalView(nullptr);
    m_pBrowser->Stop();
    m_pBrowser.reset();
    m_box.hide();
}

void CWebDlg::OnPageCommand(const PageCommand& command) {
    switch (command.kind) {
        case PageCommand::Kind::kShowBindBtn: m_launcher.AccountNotBound(); break;
        case PageCommand::Kind::kOpenGame:
            // Posted, as the pop-ups' commands are: the page waits in its
            // prompt() for this call to return, and building and showing the
            // game window takes a while, long enough for the page to look hung.
            m_post.Post([this, game = SplitGameInfo(command.parameter)]() mutable {
                m_launcher.OpenGame(std::move(game));
            });
            break;
        case PageCommand::Kind::kShowIM: m_launcher.PassImText(command.parameter); break;
        case PageCommand::Kind::kOpenPay: m_launcher.SetPayUrl(command.parameter); break;
        default: break;
    }
}

void CWebDlg::OnNewWindow3(const std::string& uri) {
    // The new window itself is never opened here, nor a game's address in
    // another browser: a game opens only through the page's own navigation.
    if (uri.find("client=1") != std::string::npos) return;
    OpenInDefaultBrowser(uri);
}

void CWebDlg::OnBeforeNavigate2(const MainFrameNavigation& navigation) {
    // The navigation goes ahead either way.
    if (!OpensGame(navigation, m_portalOrigin)) return;
    // The address alone: the server name stays the one the portal gave last.
    m_launcher.OpenGame({.address = navigation.uri, .server_name = m_signIn->m_strServerName});
}

bool CWebDlg::OnLoadFailed(const std::string& uri) {
    // Our own page in place of the engine's: it says what failed, and its
    // button loads the address that failed again, which needs no bridge.
    m_pBrowser->ShowInPlaceOf(uri, ErrorPageHtml(PortalUnreachableText(uri)));
    return true;
}

void CWebDlg::OnWebProcessEnded(const std::string& uri) {
    m_crashReload.disconnect();
    // Our page stands in for the sign-in page; its button loads it again,
    // and so does the engine's next start here unless the page keeps
    // crashing.
    const bool again = m_crashes.NoteCrash(CrashLoop::Clock::now());
    const std::string address =
        IsWebAddress(uri) ? uri : SignInUrl(m_hosts, m_signIn->m_strUid, m_signIn->m_strSuid);
    m_pBrowser->ShowInPlaceOf(address, ErrorPageHtml(PortalStoppedText(address, again)));
    if (!again) return;
    m_crashReload = Glib::signal_timeout().connect_seconds(
        [this] {
            if (m_pBrowser) m_pBrowser->Refresh();
            return false;
        },
        kCrashReloadSeconds);
}

void CWebDlg::OnDocumentComplete() {
    if (m_signIn->m_bPageLoading == 0) return;
    m_launcher.PortalPageLoaded();
    // Part of the launcher's face: while the launcher is hidden it is hidden too.
    m_box.show();
    // The player types the account name without clicking into the page first.
    m_pBrowser->Focus();
    m_launcher.PortalPageShown();
}

bool CWebDlg::OnKey(const GdkEventKey& key) {
    // No reload from the keyboard.
    return key.keyval == GDK_KEY_F5;
}

}  // namespace zelvane
