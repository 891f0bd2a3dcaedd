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
        m_onMessage = std::move(handler);
    }
    // The host hung up or broke the framing.
    void set_on_closed(ViewConnection::ClosedHandler handler) { m_onClosed = std::move(handler); }

    // Starts listening under the name of this game window on this display,
    // dropping any earlier listener or host. False when the name is taken.
    bool Listen(std::string_view display, unsigned long window_xid);
    const std::string& name() const { return m_name; }

    // The one process whose connection is taken.
    void AcceptOnly(pid_t pid) { m_acceptedPid = pid; }
    pid_t accepted_pid() const { return m_acceptedPid; }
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
    int m_listenFd = -1;
    guint m_listenWatch = 0;
    pid_t m_acceptedPid = 0;
    std::unique_ptr<ViewConnection> m_connection;
    ViewConnection::MessageHandler m_onMessage;
    ViewConnection::ClosedHandler m_onClosed;
};

}  // namespace zelvane
