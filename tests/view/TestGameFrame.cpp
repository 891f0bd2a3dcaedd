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
    realize();
    return GDK_WINDOW_XID(get_window()->gobj());
}

}  // namespace zelvane::testing
