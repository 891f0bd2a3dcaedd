#include "app/WindowActivation.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace zelvane {

void BringForward(Gtk::Window& window, const WindowActivation& activation) {
    window.deiconify();
    GtkWindow* gtk_window = window.gobj();
    // Before the present, so that the map or the activation that follows
    // carries it. Where the token is a startup-notification id with a time
    // in it, GTK takes that time as the player's latest act as well.
    if (!activation.token.empty()) gtk_window_set_startup_id(gtk_window, activation.token.c_str());
    uint32_t time = activation.time;
    GdkDisplay* display = gdk_display_get_default();
    if (time == GDK_CURRENT_TIME && display && GDK_IS_X11_DISPLAY(display)) {
        time = gdk_x11_display_get_user_time(display);
    }
    // GTK hands a present's time to the manager for a window it maps for the
    // first time or one on screen, but maps a window it had before with the
    // time of the last event it saw: the manager compares that with the
    // window in front and keeps the focus there.
    const Glib::RefPtr<Gdk::Window> surface = window.get_window();
    if (time != GDK_CURRENT_TIME && surface && GDK_IS_X11_WINDOW(surface->gobj())) {
        gdk_x11_window_set_user_time(surface->gobj(), time);
    }
    gtk_window_present_with_time(gtk_window, time);
}

}  // namespace zelvane
