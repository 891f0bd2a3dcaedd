/*
 * Reports monitor geometry and work areas through GDK for the primary monitor or for the one
 * holding a window, and checks whether an X11 window manager supports maximizing. With no primary
 * monitor the first one is used, and an unmapped window falls back to the primary. A missing
 * monitor gives an all-zero rectangle. A work area the system publishes is clipped to its monitor
 * by WorkAreaWithin.
 */
#include "platform/Screen.h"

#include <gtkmm/window.h>

#include <algorithm>

// After the toolkit's C++ headers, whose names X11's macros would clash with.
#include <gdk/gdk.h>
#include <gdk/gdkx.h>

namespace zelvane {
namespace {

GdkMonitor* Primary() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return nullptr;
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    // When the display names no primary monitor, the first one takes its place.
    if (!monitor && gdk_display_get_n_monitors(display) > 0)
        monitor = gdk_display_get_monitor(display, 0);
    return monitor;
}

ScreenRect ToScreenRect(const GdkRectangle& r) {
    return {r.x, r.y, r.width, r.height};
}

GdkMonitor* MonitorHolding(const Gtk::Window& window) {
    // The C getter takes a non-const widget, hence the cast.
    GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(const_cast<GtkWindow*>(window.gobj())));
    // An unmapped window's place is only what it asked for; the window
    // manager has not put it anywhere yet.
    if (w && window.get_mapped()) {
        if (GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(w), w))
            return monitor;
    }
    return Primary();
}

ScreenRect GeometryOf(GdkMonitor* monitor) {
    // Stays all zero when there is no monitor.
    GdkRectangle r{0, 0, 0, 0};
    if (monitor) gdk_monitor_get_geometry(monitor, &r);
    return ToScreenRect(r);
}

ScreenRect WorkAreaOfMonitor(GdkMonitor* monitor) {
    if (!monitor) return {};
    GdkRectangle r{0, 0, 0, 0};
    gdk_monitor_get_workarea(monitor, &r);
    return WorkAreaWithin(GeometryOf(monitor), ToScreenRect(r));
}

}  // namespace

ScreenRect PrimaryMonitor() {
    return GeometryOf(Primary());
}

// Intersects the two rectangles: monitor {0,0,1920,1080} and published {0,0,1920,1040} give
// {0,0,1920,1040}.
ScreenRect WorkAreaWithin(const ScreenRect& monitor, const ScreenRect& published) {
    const int left = std::max(monitor.x, published.x);
    const int top = std::max(monitor.y, published.y);
    const int right = std::min(monitor.x + monitor.width, published.x + published.width);
    const int bottom = std::min(monitor.y + monitor.height, published.y + published.height);
    // An empty or disjoint overlap falls back to the whole monitor.
    if (right <= left || bottom <= top) return monitor;
    return {left, top, right - left, bottom - top};
}

ScreenRect PrimaryWorkArea() {
    return WorkAreaOfMonitor(Primary());
}

ScreenRect MonitorOf(const Gtk::Window& window) {
    return GeometryOf(MonitorHolding(window));
}

ScreenRect WorkAreaOf(const Gtk::Window& window) {
    return WorkAreaOfMonitor(MonitorHolding(window));
}

bool WindowManagerMaximizes() {
    GdkScreen* screen = gdk_screen_get_default();
    // The hint can only be asked of an X11 screen; any other kind answers false.
    if (!screen || !GDK_IS_X11_SCREEN(screen)) return false;
    // Both the vertical and the horizontal maximized states must be supported.
    return gdk_x11_screen_supports_net_wm_hint(
               screen, gdk_atom_intern_static_string("_NET_WM_STATE_MAXIMIZED_VERT")) &&
           gdk_x11_screen_supports_net_wm_hint(
               screen, gdk_atom_intern_static_string("_NET_WM_STATE_MAXIMIZED_HORZ"));
}

}  // namespace zelvane
