/*
 * Routes the launcher window's pointer events to the face: motion updates hover and the hand
 * cursor, a left press records the button under it and may start a drag, and a release the face
 * turns into an action redraws and reports it through on_click.
 */
#include "app/LauncherPointer.h"

#include "platform/FaceDrag.h"

namespace zelvane {

LauncherPointer::LauncherPointer(Gtk::Window& window, LauncherFace& face,
                                 std::function<void(LauncherFace::Action)> on_click)
    : m_window(window), m_face(face), m_onClick(std::move(on_click)) {
    m_window.add_events(Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK |
                        Gdk::BUTTON_RELEASE_MASK);
    // Ahead of the window's own handlers: a press the face takes goes no
    // further.
    m_window.signal_motion_notify_event().connect(sigc::mem_fun(*this, &LauncherPointer::OnMotion),
                                                  false);
    m_window.signal_button_press_event().connect(sigc::mem_fun(*this, &LauncherPointer::OnPress),
                                                 false);
    m_window.signal_button_release_event().connect(
        sigc::mem_fun(*this, &LauncherPointer::OnRelease), false);
}

void LauncherPointer::SetHandCursor(bool hand) {
    // Skips a cursor already set, and a window not yet realized, which has no GDK window to take
    // one; an empty cursor gives back the parent's.
    if (hand == m_handCursor || !m_window.get_window()) return;
    m_handCursor = hand;
    m_window.get_window()->set_cursor(hand ? Gdk::Cursor::create(m_window.get_display(), "pointer")
                                           : Glib::RefPtr<Gdk::Cursor>());
}

bool LauncherPointer::OnMotion(GdkEventMotion* event) {
    HoverButtons::Move move = m_face.OnMove(static_cast<int>(event->x), static_cast<int>(event->y));
    // GTK buffers every frame of a window: the whole face is drawn anew at
    // the next one.
    if (move.redraw) m_window.queue_draw();
    SetHandCursor(move.hit >= 0);
    // False lets the window's own handlers see every motion too.
    return false;
}

bool LauncherPointer::OnPress(GdkEventButton* event) {
    // Only a single left press counts: double and triple presses come as other event types and
    // leave the recorded button as it was.
    if (event->button == 1 && event->type == GDK_BUTTON_PRESS) {
        m_face.OnPress(static_cast<int>(event->x), static_cast<int>(event->y));
    }
    return DragFromFace(m_window, *event, m_face.buttons());
}

bool LauncherPointer::OnRelease(GdkEventButton* event) {
    if (event->button != 1) return false;
    const LauncherFace::Action action =
        m_face.OnRelease(static_cast<int>(event->x), static_cast<int>(event->y));
    if (action == LauncherFace::Action::kNone) return false;
    m_window.queue_draw();
    m_onClick(action);
    return true;
}

}  // namespace zelvane
