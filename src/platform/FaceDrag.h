#pragma once

#include <gtkmm/window.h>

#include "skin/HoverButtons.h"

namespace zelvane {

// Moves a frameless window with the pointer, as a drag on a title bar would,
// from the pointer's place (x_root, y_root) when `button` went down.
inline void BeginFaceDrag(Gtk::Window& window, int button, int x_root, int y_root, guint32 time) {
    window.begin_move_drag(button, x_root, y_root, time);
}

inline void BeginFaceDrag(Gtk::Window& window, const GdkEventButton& event) {
    BeginFaceDrag(window, static_cast<int>(event.button), static_cast<int>(event.x_root),
                  static_cast<int>(event.y_root), event.time);
}

// A left press on a skinned face outside every button drags the window.
// Returns whether it did.
inline bool DragFromFace(Gtk::Window& window, const GdkEventButton& event,
                         const HoverButtons& buttons) {
    if (event.type != GDK_BUTTON_PRESS || event.button != 1 ||
        buttons.HitTest(static_cast<int>(event.x), static_cast<int>(event.y)) >= 0) {
        return false;
    }
    BeginFaceDrag(window, event);
    return true;
}

}  // namespace zelvane
