#include "game/GameViewController.h"

#include "viewwire/ViewCommands.h"

namespace zelvane {

GameViewController::GameViewController() {
    m_channel.set_on_message([this](const ViewMessage& m) { OnMessage(m.code, m.text); });
    m_channel.set_on_closed([this] { OnHostEnded(); });
    // The game area stays when the host goes, so a new host has a place to
    // embed in; by default a socket destroys itself with its plug.
    m_socket.signal_plug_removed().connect([] { return true; }, false);
}

GameViewController::~GameViewController() {
    Close();
}

GameViewLaunch GameViewController::Start(const std::string& moduleDir, unsigned long windowXid,
                                         const std::string& address) {
    m_moduleDir = moduleDir;
    m_windowXid = windowXid;
    m_address = address;
    return Launch();
}

std::optional<GameViewLaunch> GameViewController::Restart() {
    if (m_closed || !m_hostEnded) return std::nullopt;
    return Launch();
}

GameViewLaunch GameViewController::Launch() {
    m_viewId.reset();
    m_hostEnded = false;
    const unsigned launch = ++m_launches;
    // A host that dies before it connects never closes the channel; its exit
    // is what tells of it then.
    std::weak_ptr<GameViewController*> self = m_self;
    return LaunchGameView(m_moduleDir, m_windowXid, m_address, m_channel, [self, launch] {
        if (auto alive = self.lock(); alive && (*alive)->m_launches == launch) {
            (*alive)->OnHostExited();
        }
    });
}

bool GameViewController::Send(uint32_t code, const std::string& text) {
    if (!m_viewId) return false;
    if (m_channel.Send(code, text)) return true;
    // A host that stopped reading has been hung up on.
    if (!m_channel.connected()) OnHostEnded();
    return false;
}

void GameViewController::OnMessage(uint32_t code, const std::string& text) {
    if (code != VIEW_CMD_HANDLE) {
        if (m_onReport) m_onReport(code, text);
        return;
    }
    m_viewId = ParseViewHandle(text);
    if (!m_viewId) return;
    m_socket.show();
    m_socket.add_id(*m_viewId);
    if (m_onView) m_onView();
}

void GameViewController::OnHostExited() {
    if (m_closed) return;
    // Nobody may take the place of a host that never came.
    if (!m_channel.connected()) m_channel.Close();
    OnHostEnded();
}

void GameViewController::OnHostEnded() {
    if (m_closed) return;
    // Runs inside the channel's callback: the channel is left as it is and
    // is replaced by the next start.
    m_viewId.reset();
    m_hostEnded = true;
}

void GameViewController::Close() {
    if (m_closed) return;
    m_closed = true;
    if (m_viewId) m_channel.Send(VIEW_CMD_CLOSE, "");
    m_channel.Close();
    m_viewId.reset();
}

}  // namespace zelvane
