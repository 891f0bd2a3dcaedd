#pragma once

namespace Gtk {
class Window;
}

namespace zelvane {

struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const ScreenRect&) const = default;
};

// The primary monitor's geometry (the first monitor when none is marked
// primary), in screen pixels.
ScreenRect PrimaryMonitor();
// The primary monitor's work area: the part that panels do not cover. Where
// the desktop publishes none, or one that lies outside the monitor, it is the
// monitor itself, so nothing sized from it is larger than the screen.
ScreenRect PrimaryWorkArea();
// The work area as published, cut to the monitor; the monitor where that
// leaves nothing.
ScreenRect WorkAreaWithin(const ScreenRect& monitor, const ScreenRect& published);

// The monitor the window is on (the one that holds most of it), and that
// monitor's work area; the primary monitor's while the window is not on
// screen, which is where a new window goes.
ScreenRect MonitorOf(const Gtk::Window& window);
ScreenRect WorkAreaOf(const Gtk::Window& window);

// Whether a window manager runs that keeps windows maximised itself (EWMH).
// Where one does, maximising and restoring are asked of it, and what it
// decides is read back; where none does, windows place themselves.
bool WindowManagerMaximizes();

}  // namespace zelvane
