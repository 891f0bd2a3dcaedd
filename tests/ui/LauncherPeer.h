#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>

#include "UiTest.h"
#include "app/CMainWnd.h"
#include "platform/Screen.h"

namespace zelvane {

// The window tests' one way inside the launcher, for what neither the screen
// nor the desktop shows: it reads the launcher's own members.
class LauncherPeer {
public:
    static IPortalDialog* portal(const CMainWnd& w) { return w.m_portal.dialog(); }
    static IGameWindow* game(const CMainWnd& w) { return w.m_pGameWnd.get(); }
    // Whether the portal dialog has come to life: a hidden start's waits for
    // the launcher's first show.
    static bool portal_created(const CMainWnd& w) { return !w.m_portal.waits_for_show(); }
    // A face button's frame (LauncherFace::kCloseButton, kMinButton): 0
    // normal, 1 hot.
    static int button_state(const CMainWnd& w, int button) { return w.m_face.state(button); }
    // A press of the boss key, as its grab or the desktop's portal hands it
    // over.
    static void PressBossKey(CMainWnd& w) { w.m_bossKey.Toggle(); }
    static LauncherBossKey::Hidden boss_hidden(const CMainWnd& w) { return w.m_bossKey.hidden(); }
    // Which notification icon the desktop is offered.
    static LauncherTray::Kind tray_kind(const CMainWnd& w) { return w.m_icon.kind(); }
};

namespace testing {

// The XEmbed notification icon's window, which the toolkit keeps among this
// program's top-level windows, waiting for a tray to embed it; null while the
// program offers none.
inline GtkWidget* XEmbedIconWindow() {
    GtkWidget* found = nullptr;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* l = toplevels; l && !found; l = l->next) {
        if (std::string(G_OBJECT_TYPE_NAME(l->data)) == "GtkTrayIcon") {
            found = GTK_WIDGET(l->data);
        }
    }
    g_list_free(toplevels);
    return found;
}

// Where a tray shows the XEmbed icon on the screen; nothing while no tray has
// it on screen.
inline std::optional<ScreenRect> XEmbedIconArea() {
    GtkWidget* icon = XEmbedIconWindow();
    if (!icon) return std::nullopt;
    return XRect(*Glib::wrap(icon));
}

// A press of `button` on the XEmbed icon (the second of a double click with
// GDK_2BUTTON_PRESS), as a tray hands it over; whether the icon took it.
inline bool PressXEmbedIcon(unsigned button, GdkEventType type = GDK_BUTTON_PRESS) {
    GtkWidget* icon = XEmbedIconWindow();
    if (!icon || !gtk_widget_get_realized(icon)) return false;
    GdkEvent* event = gdk_event_new(type);
    GdkDisplay* display = gdk_display_get_default();
    event->button.window = GDK_WINDOW(g_object_ref(gdk_get_default_root_window()));
    event->button.button = button;
    event->button.time = GDK_CURRENT_TIME;
    gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(display)));
    const bool handled = gtk_widget_event(icon, event);
    gdk_event_free(event);
    return handled;
}

// Whether a menu of this program is up, as the icon's is.
inline bool MenuShown() {
    bool shown = false;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* l = toplevels; l && !shown; l = l->next) {
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(l->data));
        shown = child && GTK_IS_MENU(child) && gtk_widget_get_visible(child);
    }
    g_list_free(toplevels);
    return shown;
}

}  // namespace testing
}  // namespace zelvane
