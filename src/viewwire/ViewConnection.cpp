/*
 * Wraps one connected view-channel descriptor in a GLib fd watch. Each readable, hung-up or error
 * wakeup reads what is waiting, cuts it into messages with the reader and hands them to the
 * message handler. Sends write whole frames under a time budget. Since handlers may close or
 * destroy the connection, the read path checks the life token and descriptor after each one and
 * touches no member once the closed handler has started.
 */
#include "viewwire/ViewConnection.h"

#include <glib-unix.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "viewwire/ViewSocket.h"

namespace zelvane {

ViewConnection::ViewConnection(int fd, MessageHandler on_message, ClosedHandler on_closed)
    : m_fd(fd), m_onMessage(std::move(on_message)), m_onClosed(std::move(on_closed)) {
    m_watch = g_unix_fd_add(m_fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                            &ViewConnection::OnReadable, this);
}

ViewConnection::~ViewConnection() {
    // Ending the token first lets a dispatch loop still on the stack, whose handler is destroying
    // this object, see it as gone.
    m_life.End();
    Close();
}

void ViewConnection::Close() {
    if (m_watch) g_source_remove(m_watch);
    m_watch = 0;
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

bool ViewConnection::Send(uint32_t code, std::string_view text) {
    if (m_fd < 0) return false;
    std::string frame = EncodeViewMessage(code, text);
    if (frame.empty()) return false;
    // A failed or timed-out write may leave part of a frame on the stream, which the peer could
    // never re-frame, so the connection is dropped.
    if (WriteBounded(m_fd, frame, kSendBudgetMs)) return true;
    Close();
    return false;
}

gboolean ViewConnection::OnReadable(gint, GIOCondition, gpointer self) {
    auto* connection = static_cast<ViewConnection*>(self);
    switch (connection->ReadAndDispatch()) {
        case ReadResult::kOpen: return G_SOURCE_CONTINUE;
        case ReadResult::kClosedHere: return G_SOURCE_REMOVE;
        case ReadResult::kPeerEnded: break;
    }
    // The source ends with this return; Close must not remove it again.
    connection->m_watch = 0;
    connection->Close();
    // Last use of the object: the handler may destroy it.
    ClosedHandler closed = connection->m_onClosed;
    if (closed) closed();
    return G_SOURCE_REMOVE;
}

ViewConnection::ReadResult ViewConnection::ReadAndDispatch() {
    char buffer[16 * 1024];
    ssize_t n;
    do {
        n = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    // A wakeup with nothing to read keeps the watch; zero bytes is the end of the stream, and any
    // other error counts as the peer gone.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return ReadResult::kOpen;
    if (n <= 0) return ReadResult::kPeerEnded;
    std::vector<ViewMessage> messages;
    bool intact = m_reader.Feed(std::string_view(buffer, static_cast<size_t>(n)), messages);
    const LifeToken::Watch life = m_life.watch();
    for (const ViewMessage& message : messages) {
        // Copied for the same reason as the closed handler: the handler may destroy the object and
        // this member with it.
        MessageHandler handler = m_onMessage;
        if (handler) handler(message);
        if (!life || m_fd < 0) return ReadResult::kClosedHere;
    }
    // Messages cut out before a bad header are still delivered before the connection is ended.
    return intact ? ReadResult::kOpen : ReadResult::kPeerEnded;
}

}  // namespace zelvane
