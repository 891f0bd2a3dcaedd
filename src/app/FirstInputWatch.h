#pragma once

#include <gdkmm/window.h>

#include <functional>

#include "platform/UiPost.h"

namespace zelvane {

// Notices the player's first move, press or key in a window once armed, below
// the toolkit: a web view keeps the pointer's and the keys' events to itself,
// and they all reach its top-level window first. `on_input` runs from the main
// loop after that event has been handled, so the page answers the player first.
// The watch ends with the object.
class FirstInputWatch {
public:
    FirstInputWatch(Glib::RefPtr<Gdk::Window> window, std::function<void()> on_input);
    ~FirstInputWatch();
    FirstInputWatch(const FirstInputWatch&) = delete;
    FirstInputWatch& operator=(const FirstInputWatch&) = delete;

    // The next input counts.
    void Arm() { m_armed = true; }

private:
    static GdkFilterReturn OnRawEvent(GdkXEvent* xevent, GdkEvent* event, gpointer self);

    Glib::RefPtr<Gdk::Window> m_window;
    std::function<void()> m_onInput;
    bool m_armed = false;
    int m_inputOpcode = -1;  // the X input extension's, whose events the toolkit takes
    PostTarget m_post;
};

}  // namespace zelvane
