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

    // The X id the host is started with; the window is realized by then.
    unsigned long Xid();
    // Embeds the plug the host reported.
    void Embed(unsigned long plug) { m_socket.add_id(plug); }

private:
    Gtk::Fixed m_fixed;
    Gtk::Socket m_socket;
};

}  // namespace zelvane::testing
