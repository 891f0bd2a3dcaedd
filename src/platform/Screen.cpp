#include "platform/Screen.h"

#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include <algorithm>

namespace zelvane {
namespace {

GdkMonitor* Primary() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return nullptr;
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (!monitor && gdk_display_get_n_monitors(display) > 0)
        monitor = gdk_display_get_monitor(display, 0);
    return monitor;
}

ScreenRect ToScreenRect(const GdkRectangle& r) {
    return {r.x, r.y, r.width, r.height};
}

}  // namespace

ScreenRect PrimaryMonitor() {
    GdkRectangle r{0, 0, 0, 0};
    if (GdkMonitor* monitor = Primary()) gdk_monitor_get_geometry(monitor, &r);
    return ToScreenRect(r);
}

ScreenRect WorkAreaWithin(const ScreenRect& monitor, const ScreenRect& published) {
    const int left = std::max(monitor.x, published.x);
    const int top = std::max(monitor.y, published.y);
    const int right = std::min(monitor.x + monitor.width, published.x + published.width);
    const int bottom = std::min(monitor.y + monitor.height, published.y + published.height);
    if (right <= left || bottom <= top) return monitor;
    return {left, top, right - left, bottom - top};
}

ScreenRect PrimaryWorkArea() {
    GdkRectangle r{0, 0, 0, 0};
    GdkMonitor* monitor = Primary();
    if (!monitor) return {};
    gdk_monitor_get_workarea(monitor, &r);
    return WorkAreaWithin(PrimaryMonitor(), ToScreenRect(r));
}

bool WindowManagerMaximizes() {
    GdkScreen* screen = gdk_screen_get_default();
    if (!screen || !GDK_IS_X11_SCREEN(screen)) return false;
    return gdk_x11_screen_supports_net_wm_hint(
               screen, gdk_atom_intern_static_string("_NET_WM_STATE_MAXIMIZED_VERT")) &&
           gdk_x11_screen_supports_net_wm_hint(
               screen, gdk_atom_intern_static_string("_NET_WM_STATE_MAXIMIZED_HORZ"));
}

}  // namespace zelvane
