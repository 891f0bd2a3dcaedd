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
    listen_fd_ = ListenViewSocket(m_name);
    if (listen_fd_ < 0) return false;
    listen_watch_ = g_unix_fd_add(listen_fd_, G_IO_IN, &ViewChannel::OnAcceptable, this);
    return true;
}

void ViewChannel::StopListening() {
    if (listen_watch_) g_source_remove(listen_watch_);
    listen_watch_ = 0;
    if (listen_fd_ >= 0) ::close(listen_fd_);
    listen_fd_ = -1;
}

void ViewChannel::Close() {
    StopListening();
    m_connection.reset();
    accepted_pid_ = 0;
}

gboolean ViewChannel::OnAcceptable(gint, GIOCondition, gpointer self) {
    auto* channel = static_cast<ViewChannel*>(self);
    channel->AcceptPending();
    if (channel->listen_fd_ >= 0) return G_SOURCE_CONTINUE;
    // AcceptPending stopped listening; the source ends with this return.
    return G_SOURCE_REMOVE;
}

void ViewChannel::AcceptPending() {
    for (;;) {
        int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;
        }
        pid_t pid = 0;
        uid_t uid = 0;
        // The kernel's record of who connected, not anything the peer says.
        if (accepted_pid_ <= 0 || !ViewPeerOf(fd, pid, uid) || pid != accepted_pid_ ||
            uid != ::getuid()) {
            ::close(fd);
            continue;
        }
        m_connection = std::make_unique<ViewConnection>(
            fd,
            [this](const ViewMessage& m) {
                // A copy: the handler may destroy the channel and with it
                // the stored function.
                ViewConnection::MessageHandler handler = on_message_;
                if (handler) handler(m);
            },
            [this] { OnHostClosed(); });
        // One host per game window: nobody else gets in after it.
        listen_watch_ = 0;
        ::close(listen_fd_);
        listen_fd_ = -1;
        return;
    }
}

void ViewChannel::OnHostClosed() {
    // Keep the connection object: this runs inside its callback. It is closed
    // already and goes with the next Listen, Close or the channel.
    if (on_closed_) {
        ViewConnection::ClosedHandler closed = on_closed_;
        closed();
    }
}

bool ViewChannel::Send(uint32_t code, std::string_view text) {
    if (!connected()) return false;
    return m_connection->Send(code, text);
}

}  // namespace zelvane
