#include "game/ViewChannel.h"

#include <glib-unix.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "viewwire/ViewSocket.h"
#include "viewwire/ViewWire.h"

namespace zelvane {

ViewChannel::~ViewChannel() {
    Close();
}

bool ViewChannel::Listen(std::string_view display, unsigned long window_xid) {
    Close();
    m_name = ViewChannelName(::getuid(), display, window_xid);
    m_listenFd = ListenViewSocket(m_name);
    if (m_listenFd < 0) return false;
    m_listenWatch = g_unix_fd_add(m_listenFd, G_IO_IN, &ViewChannel::OnAcceptable, this);
    return true;
}

void ViewChannel::StopListening() {
    if (m_listenWatch) g_source_remove(m_listenWatch);
    m_listenWatch = 0;
    if (m_listenFd >= 0) ::close(m_listenFd);
    m_listenFd = -1;
}

void ViewChannel::Close() {
    StopListening();
    m_connection.reset();
    m_acceptedPid = 0;
}

gboolean ViewChannel::OnAcceptable(gint, GIOCondition, gpointer self) {
    auto* channel = static_cast<ViewChannel*>(self);
    channel->AcceptPending();
    if (channel->m_listenFd >= 0) return G_SOURCE_CONTINUE;
    // AcceptPending stopped listening; the source ends with this return.
    return G_SOURCE_REMOVE;
}

void ViewChannel::AcceptPending() {
    for (;;) {
        int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;
        }
        pid_t pid = 0;
        uid_t uid = 0;
        // The kernel's record of who connected, not anything the peer says.
        if (m_acceptedPid <= 0 || !ViewPeerOf(fd, pid, uid) || pid != m_acceptedPid ||
            uid != ::getuid()) {
            ::close(fd);
            continue;
        }
        m_connection = std::make_unique<ViewConnection>(
            fd,
            [this](const ViewMessage& m) {
                // A copy: the handler may destroy the channel and with it
                // the stored function.
                ViewConnection::MessageHandler handler = m_onMessage;
                if (handler) handler(m);
            },
            [this] { OnHostClosed(); });
        // One host per game window: nobody else gets in after it.
        m_listenWatch = 0;
        ::close(m_listenFd);
        m_listenFd = -1;
        return;
    }
}

void ViewChannel::OnHostClosed() {
    // Keep the connection object: this runs inside its callback. It is closed
    // already and goes with the next Listen, Close or the channel.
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
