#pragma once

#include <gtkmm/window.h>

#include <functional>

#include "app/LauncherFace.h"

namespace zelvane {

// The pointer over the launcher's face: the buttons' hover frames, the hand
// over a button, a button's click (pressed and released on it), and a drag
// from anywhere else, which moves the frameless window. It hears the
// window's events ahead of the window's own handlers, which get whatever it
// leaves.
class LauncherPointer : public sigc::trackable {
public:
    LauncherPointer(Gtk::Window& window, LauncherFace& face,
                    std::function<void(LauncherFace::Action)> on_click);
    LauncherPointer(const LauncherPointer&) = delete;
    LauncherPointer& operator=(const LauncherPointer&) = delete;

private:
    bool OnMotion(GdkEventMotion* event);
    bool OnPress(GdkEventButton* event);
    bool OnRelease(GdkEventButton* event);
    void SetHandCursor(bool hand);

    Gtk::Window& m_window;
    LauncherFace& m_face;
    std::function<void(LauncherFace::Action)> m_onClick;
    bool m_handCursor = false;
};

}  // namespace zelvane
