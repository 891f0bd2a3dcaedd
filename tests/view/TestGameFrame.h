#pragma once

#include <gtkmm/fixed.h>
#include <gtkmm/socket.h>
#include <gtkmm/window.h>

namespace zelvane::testing {

// Stands in for the game window: a plain window whose game area is a socket
// at (3, 40) of size (width - 6) x (height - 43), placed at the screen's
// top-left corner.
class TestGameFrame : public Gtk::Window {
public:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 600;
    static constexpr int kAreaX = 3;
    static constexpr int kAreaY = 40;
    static constexpr int kAreaWidth = kWidth - 6;
    static constexpr int kAreaHeight = kHeight - 43;

    TestGameFrame();

    // The X id the host is started with, its socket's; realized by then.
    unsigned long Xid();
    // The X window of the host's plug, once the socket has taken it in; 0
    // before and after.
    unsigned long PlugXid();
    Gtk::Socket& socket() { return m_socket; }

private:
    Gtk::Fixed m_fixed;
    Gtk::Socket m_socket;
};

}  // namespace zelvane::testing
