#include "gameview/GameViewSession.h"

#include <gdk/gdkx.h>

#include "net/HttpCookie.h"
#include "net/PortalEndpoints.h"
#include "platform/MessageBox.h"
#include "viewwire/ViewCommands.h"

namespace zelvane {

GameViewSession::GameViewSession(IGameHost& launcher, IWebSession& web, std::string address,
                                 GameViewStandby* standby)
    : m_launcher(launcher), m_web(web), m_address(std::move(address)), m_standby(standby) {
    m_host.set_on_restart([this](const GameViewLaunch& launch) { ReportLaunch(launch, false); });
    m_host.set_on_started([this] { SendPortalCookies(); });
    // The game page starts in the player's portal session: the host gets
    // the portal's cookies before it loads the page.
    ReadPortalCookies();
}

GameViewSession::~GameViewSession() {
    Close();
}

void GameViewSession::Start(Gtk::Window& window) {
    m_window = &window;
    auto* xwindow = window.get_window() ? window.get_window()->gobj() : nullptr;
    if (!m_life.alive() || !xwindow || !GDK_IS_X11_WINDOW(xwindow)) return;
    // The host plugs into the socket and reads its size from X: X must have
    // both first.
    const unsigned long socket = m_host.socket().get_id();
    window.get_display()->sync();
    ReportLaunch(m_host.Start(m_launcher.module_dir(), socket, m_address, m_standby), true);
}

void GameViewSession::Refresh() {
    // A host that is gone, or never started, cannot reload the page: a new
    // one shows the game again.
    if (m_host.NeedsRestart()) {
        m_host.Retry();
        return;
    }
    m_host.Send(VIEW_CMD_REFRESH, "");
}

void GameViewSession::Close() {
    if (!m_life.alive()) return;
    m_life.End();
    m_box.Close();
    m_host.Close();
}

void GameViewSession::ReadPortalCookies() {
    m_web.ReadCookies(HostOrigin(m_launcher.hosts().portal) + "/",
                      [this, life = m_life.watch()](std::vector<HttpCookie> cookies) {
                          if (!life) return;
                          m_portalCookies =
                              FormatCookieLines(cookies, CookieLineFields::kWithSameSite);
                          SendPortalCookies();
                      });
}

void GameViewSession::SendPortalCookies() {
    // Whichever comes last, the cookies or the host's start, sends them; a
    // host started again after F9 gets the same ones.
    if (m_portalCookies && m_host.Serving()) m_host.SendCookies(*m_portalCookies);
}

void GameViewSession::ReportLaunch(const GameViewLaunch& launch, bool first) {
    switch (launch.outcome) {
        case GameViewLaunch::Outcome::kStarted: break;
        case GameViewLaunch::Outcome::kHostMissing:
            // Once per window: the game area says it again for each retry.
            if (first) {
                m_box.Show(m_window, {"程序数据破坏", kAppTitle, MbButtons::kOk, MbIcon::kWarning});
            }
            break;
        // The game area shows our page for it; whoever looks into the
        // program's output also reads the system's reason.
        case GameViewLaunch::Outcome::kSpawnFailed:
            g_message("The game view host did not start: %s", launch.error.c_str());
            break;
    }
}

}  // namespace zelvane
