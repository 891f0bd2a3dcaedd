/*
 * Builds an undecorated window at the screen origin whose Gtk::Fixed holds the socket at the game
 * area's offset and size, and reports the X ids of the socket and of its plug.
 */
#include "TestGameFrame.h"

#include <gdk/gdkx.h>

namespace zelvane::testing {

TestGameFrame::TestGameFrame() {
    set_decorated(false);
    set_default_size(kWidth, kHeight);
    move(0, 0);
    m_socket.set_size_request(kAreaWidth, kAreaHeight);
    m_fixed.put(m_socket, kAreaX, kAreaY);
    add(m_fixed);
    show_all();
}

unsigned long TestGameFrame::Xid() {
    return m_socket.get_id();
}

unsigned long TestGameFrame::PlugXid() {
    const Glib::RefPtr<Gdk::Window> plug = m_socket.get_plug_window();
    return plug ? GDK_WINDOW_XID(plug->gobj()) : 0;
}

}  // namespace zelvane::testing
