#pragma once

#include <gdk/gdk.h>
#include <gtkmm/window.h>

#include <cstdint>
#include <string>

namespace zelvane {

// What a desktop with focus-stealing prevention (KWin, mutter) wants before it
// lets a window we bring back take the focus from the one in front: proof
// that the player asked for it just now. That is the X server time of the
// player's act (a key the desktop never delivered to GTK, so GTK cannot know
// it), or the activation token the desktop handed out for the act (a
// notification's click). Without either, the window goes with the time of the
// last event GTK saw, which is as good as it gets.
struct WindowActivation {
    uint32_t time = GDK_CURRENT_TIME;
    std::string token;
};

// Brings the window on screen and to the front with that proof, however it
// went away: hidden, minimised or behind another window.
void BringForward(Gtk::Window& window, const WindowActivation& activation);

}  // namespace zelvane
