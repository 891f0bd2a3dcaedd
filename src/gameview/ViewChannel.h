#pragma once

#include <sys/types.h>

#include <memory>
#include <string_view>

#include "viewwire/ViewConnection.h"

namespace zelvane {

// The game window's end of the view channel: one end of a socket pair whose
// other end the game window handed to the host it started, so the host is the
// only process that can ever talk on it. Everything runs on the UI thread's
// main loop. When the game window closes it sends VIEW_CMD_CLOSE and then
// closes the channel; either alone ends the host.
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

    // Takes our end `fd` of the pair whose other end the host `host` holds,
    // dropping any earlier host.
    void Adopt(int fd, pid_t host);
    // The process at the other end, once adopted; 0 before.
    pid_t host_pid() const { return m_hostPid; }
    bool connected() const { return m_connection && m_connection->open(); }

    // Writes one message to the host before it returns; no answer is awaited.
    // False when no host is connected. A host that does not take the message
    // in time is hung up on, so the game window never waits on it for long.
    bool Send(uint32_t code, std::string_view text);

    // Hangs up; the host ends when it reads the end.
    void Close();

private:
    void OnHostClosed();

    pid_t m_hostPid = 0;
    std::unique_ptr<ViewConnection> m_connection;
    ViewConnection::MessageHandler m_onMessage;
    ViewConnection::ClosedHandler m_onClosed;
};

}  // namespace zelvane
