#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tray/TrayMenuEntry.h"
#include "tray/TrayPixmap.h"

namespace zelvane {

// The notification icon as today's desktops show it: a StatusNotifierItem on
// the session bus with a D-Bus menu, handed to the desktop's
// StatusNotifierWatcher. Everything happens asynchronously on the thread's main
// loop; nothing here waits on the bus. Where no watcher takes the item (no
// watcher on the bus, no session bus at all, or the watcher went away) the
// owner hears so and shows an icon of its own; when a watcher appears later the
// item registers again.
class StatusNotifierItem {
public:
    struct Options {
        std::string id;
        std::string title;
        std::string tooltip;
        // An icon of the installed theme, or empty; the pixmaps serve hosts that
        // lack it.
        std::string icon_name;
        std::vector<TrayPixmap> pixmaps;
        std::vector<TrayMenuEntry> menu;
        // A left click on the icon.
        std::function<void()> on_activate;
        // Hosts that draw no menu of their own ask for one at this screen point.
        std::function<void(int x, int y)> on_context_menu;
        std::function<void(int id)> on_menu_item;
        // True once a watcher holds the item, false where none does. Reported
        // on every change, the first time as soon as it is known.
        std::function<void(bool hosted)> on_hosted;
    };

    enum class Hosted { kUnknown, kYes, kNo };

    // Each handler runs from the main loop after the bus has had its answer;
    // it may destroy the item.
    explicit StatusNotifierItem(Options options);
    ~StatusNotifierItem();
    StatusNotifierItem(const StatusNotifierItem&) = delete;
    StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

    Hosted hosted() const;

    // Whether the item asks for the player's attention ("NeedsAttention") or
    // is as usual ("Active"). Hosts hear of each change.
    void SetNeedsAttention(bool needs);
    // The bus name the item is known by; empty until the bus is reached.
    const std::string& bus_name() const;

    static constexpr const char* kItemPath = "/StatusNotifierItem";
    static constexpr const char* kMenuPath = "/MenuBar";

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace zelvane
