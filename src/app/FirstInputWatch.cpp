/*
 * Calls back on a window's first pointer motion, button press or key press while armed, by reading
 * its raw X events in a GDK filter that the constructor adds and the destructor removes; XInput 2
 * generic events count too when the display has that extension.
 */
#include "app/FirstInputWatch.h"

// X11 last: its macros clash with the toolkit's names.
#include <X11/Xlib.h>
#include <X11/extensions/XI2.h>
#include <gdk/gdkx.h>

namespace zelvane {

FirstInputWatch::FirstInputWatch(Glib::RefPtr<Gdk::Window> window, std::function<void()> on_input)
    : m_window(std::move(window)), m_onInput(std::move(on_input)) {
    GdkWindow* raw = m_window->gobj();
    if (GDK_IS_X11_WINDOW(raw)) {
        int event = 0, error = 0;
        if (!XQueryExtension(GDK_WINDOW_XDISPLAY(raw), "XInputExtension", &m_inputOpcode, &event,
                             &error)) {
            // With -1 no generic event's extension matches, so only core events count.
            m_inputOpcode = -1;
        }
    }
    gdk_window_add_filter(raw, &FirstInputWatch::OnRawEvent, this);
}

FirstInputWatch::~FirstInputWatch() {
    gdk_window_remove_filter(m_window->gobj(), &FirstInputWatch::OnRawEvent, this);
}

GdkFilterReturn FirstInputWatch::OnRawEvent(GdkXEvent* xevent, GdkEvent*, gpointer self) {
    auto* watch = static_cast<FirstInputWatch*>(self);
    const XEvent* x = static_cast<XEvent*>(xevent);
    bool input = x->type == MotionNotify || x->type == ButtonPress || x->type == KeyPress;
    if (x->type == GenericEvent && x->xcookie.extension == watch->m_inputOpcode) {
        const int what = x->xcookie.evtype;
        input = what == XI_Motion || what == XI_ButtonPress || what == XI_KeyPress;
    }
    // Disarmed before posting: a burst of events gives one callback until armed again.
    if (watch->m_armed && input) {
        watch->m_armed = false;
        watch->m_post.Post([watch] { watch->m_onInput(); });
    }
    // The event still goes on to the window as usual.
    return GDK_FILTER_CONTINUE;
}

}  // namespace zelvane
