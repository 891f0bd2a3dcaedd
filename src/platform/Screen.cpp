#include "platform/Screen.h"

#include <gdk/gdk.h>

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

ScreenRect PrimaryWorkArea() {
    GdkRectangle r{0, 0, 0, 0};
    if (GdkMonitor* monitor = Primary()) gdk_monitor_get_workarea(monitor, &r);
    return ToScreenRect(r);
}

}  // namespace zelvane
