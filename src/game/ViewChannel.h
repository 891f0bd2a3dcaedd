#pragma once

#include <glib.h>
#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>

#include "viewwire/ViewConnection.h"

namespace zelvane {

// The game window's end of the view channel. It listens before the host is
// started, takes exactly one connection, and only from the process the game
// window started: anyone else who finds the name is hung up on at once.
// Everything runs on the UI thread's main loop. When the game window closes
// it sends VIEW_CMD_CLOSE and then closes the channel; either alone ends the
// host.
class ViewChannel {
public:
    ViewChannel() = default;
    ~ViewChannel();
    ViewChannel(const ViewChannel&) = delete;
    ViewChannel& operator=(const ViewChannel&) = delete;

    // Reports from the host, on the UI thread.
    void set_on_message(ViewConnection::MessageHandler handler) {
        on_message_ = std::move(handler);
    }
    // The host hung up or broke the framing.
    void set_on_closed(ViewConnection::ClosedHandler handler) { on_closed_ = std::move(handler); }

    // Starts listening under the name of this game window on this display,
    // dropping any earlier listener or host. False when the name is taken.
    bool Listen(std::string_view display, unsigned long window_xid);
    const std::string& name() const { return m_name; }

    // The one process whose connection is taken.
    void AcceptOnly(pid_t pid) { accepted_pid_ = pid; }
    pid_t accepted_pid() const { return accepted_pid_; }
    bool connected() const { return m_connection && m_connection->open(); }

    // Writes one message to the host before it returns; no answer is awaited.
    // False when no host is connected. A host that does not take the message
    // in time is hung up on, so the game window never waits on it for long.
    bool Send(uint32_t code, std::string_view text);

    // Stops listening and hangs up; the host ends when it reads the end.
    void Close();

private:
    static gboolean OnAcceptable(gint fd, GIOCondition condition, gpointer self);
    void AcceptPending();
    void StopListening();
    void OnHostClosed();

    std::string m_name;
    int listen_fd_ = -1;
    guint listen_watch_ = 0;
    pid_t accepted_pid_ = 0;
    std::unique_ptr<ViewConnection> m_connection;
    ViewConnection::MessageHandler on_message_;
    ViewConnection::ClosedHandler on_closed_;
};

}  // namespace zelvane
