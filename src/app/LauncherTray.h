#pragma once

#include <gdkmm/pixbuf.h>
#include <gtkmm/menu.h>
#include <gtkmm/statusicon.h>

#include <functional>
#include <memory>
#include <vector>

#include "skin/SkinImage.h"
#include "tray/StatusNotifierItem.h"

namespace zelvane {

// The launcher's notification icon: the item on the session bus where a
// watcher takes it, else the XEmbed icon, never both; its double click (a
// single click on the bus) and its menu with its one command, "退出".
class LauncherTray {
public:
    enum class Kind { kNone, kStatusNotifier, kXEmbed };
    struct Options {
        Glib::RefPtr<Gdk::Pixbuf> icon;
        // The same icon as the session bus carries it.
        std::vector<TrayPixmap> pixmaps;
        // The icon's double click: bring back what is out of sight.
        std::function<void()> on_show;
        // "退出" in the menu.
        std::function<void()> on_exit;
        // The menu is about to come up.
        std::function<void()> on_menu;
        // shown() may have changed: a host took or dropped the item, a tray
        // embedded the XEmbed icon or let it go.
        std::function<void()> on_shown_changed;
    };

    explicit LauncherTray(Options options);
    // The icon as the session bus carries it.
    static std::vector<TrayPixmap> PixmapsOf(const SkinImage* icon);
    ~LauncherTray();
    LauncherTray(const LauncherTray&) = delete;
    LauncherTray& operator=(const LauncherTray&) = delete;

    void SetNeedsAttention(bool ask);
    // Which icon is offered to the desktop; offered is not yet on screen.
    Kind kind() const;
    // Whether the player can see the icon and click it now: a watcher took
    // the item on the bus, or a tray embedded the XEmbed icon. An XEmbed icon
    // that no tray embeds stays an unmapped window nobody sees.
    bool shown() const;

private:
    // A button press on the XEmbed icon: the double click and the menu.
    bool OnButton(GdkEventButton* event);
    void ShowStatusIcon(bool show);
    void ShowMenuAt(int x, int y);

    Options m_options;
    std::unique_ptr<Gtk::Menu> m_menu;
    std::unique_ptr<StatusNotifierItem> m_item;
    // Made only where no watcher holds the item.
    Glib::RefPtr<Gtk::StatusIcon> m_icon;
    sigc::connection m_embeddedChanged;
};

}  // namespace zelvane
