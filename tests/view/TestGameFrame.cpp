#include "TestGameFrame.h"

#include <gdk/gdkx.h>

namespace zelvane::testing {

TestGameFrame::TestGameFrame() {
    set_decorated(false);
    set_default_size(kWidth, kHeight);
    move(0, 0);
    socket_.set_size_request(kAreaWidth, kAreaHeight);
    fixed_.put(socket_, kAreaX, kAreaY);
    add(fixed_);
    show_all();
}

unsigned long TestGameFrame::Xid() {
    realize();
    return GDK_WINDOW_XID(get_window()->gobj());
}

}  // namespace zelvane::testing
