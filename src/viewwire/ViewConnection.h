#pragma once

#include <glib.h>

#include <functional>
#include <memory>
#include <string_view>

#include "base/LifeToken.h"
#include "viewwire/ViewWire.h"

namespace zelvane {

// One end of a connected view channel, read on the GLib main loop of the
// thread that made it. Both the game window and the game view host use it.
class ViewConnection {
public:
    using MessageHandler = std::function<void(const ViewMessage&)>;
    using ClosedHandler = std::function<void()>;

    // How long a send may wait for the peer to make room. Messages are a few
    // bytes and the socket buffer holds thousands of them, so a peer that
    // lets it fill has stopped reading; the wait only bounds the damage.
    static constexpr int kSendBudgetMs = 200;

    // Takes the connected descriptor. `on_message` runs for each message and
    // `on_closed` once when the peer goes or breaks the framing; either may
    // destroy this object.
    ViewConnection(int fd, MessageHandler on_message, ClosedHandler on_closed);
    ~ViewConnection();
    ViewConnection(const ViewConnection&) = delete;
    ViewConnection& operator=(const ViewConnection&) = delete;

    bool open() const { return m_fd >= 0; }

    // Writes the message before it returns. False when the connection is
    // closed, the text is over the cap, or the peer does not take it in time;
    // in the last case the connection is closed without a call to on_closed.
    bool Send(uint32_t code, std::string_view text);

    // Closes the descriptor; the peer reads the end of the stream.
    void Close();

private:
    enum class ReadResult { kOpen, kPeerEnded, kClosedHere };

    static gboolean OnReadable(gint fd, GIOCondition condition, gpointer self);
    // Reads what is there and hands out the messages. kClosedHere when a
    // handler closed or destroyed the connection.
    ReadResult ReadAndDispatch();

    int m_fd;
    guint m_watch = 0;
    MessageHandler m_onMessage;
    ClosedHandler m_onClosed;
    ViewMessageReader m_reader;
    // Lets a handler that destroyed this object be noticed after it returns.
    LifeToken m_life;
};

}  // namespace zelvane
