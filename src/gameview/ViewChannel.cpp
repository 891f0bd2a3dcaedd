#include "gameview/ViewChannel.h"

#include "viewwire/ViewWire.h"

namespace zelvane {

ViewChannel::~ViewChannel() {
    Close();
}

void ViewChannel::Adopt(int fd, pid_t host) {
    Close();
    m_hostPid = host;
    m_connection = std::make_unique<ViewConnection>(
        fd,
        [this](const ViewMessage& m) {
            // A copy: the handler may destroy the channel and with it the
            // stored function.
            ViewConnection::MessageHandler handler = m_onMessage;
            if (handler) handler(m);
        },
        [this] { OnHostClosed(); });
}

void ViewChannel::Close() {
    m_connection.reset();
    m_hostPid = 0;
}

void ViewChannel::OnHostClosed() {
    // Keep the connection object: this runs inside its callback. It is closed
    // already and goes with the next Adopt, Close or the channel.
    if (m_onClosed) {
        ViewConnection::ClosedHandler closed = m_onClosed;
        closed();
    }
}

bool ViewChannel::Send(uint32_t code, std::string_view text) {
    if (!connected()) return false;
    return m_connection->Send(code, text);
}

}  // namespace zelvane
