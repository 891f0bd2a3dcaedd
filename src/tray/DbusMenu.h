#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>
#include <vector>

#include "base/GObjectPtr.h"
#include "tray/TrayMenuEntry.h"

namespace zelvane {

// The notification icon's menu as desktop hosts read it over the session bus
// (the com.canonical.dbusmenu interface): a flat list of plain entries under
// the root. The host draws the menu and reports a click with an "clicked"
// event, which reaches `on_clicked` with the entry's id.
class DbusMenu {
public:
    DbusMenu(std::vector<TrayMenuEntry> entries, std::function<void(int id)> on_clicked);
    ~DbusMenu();
    DbusMenu(const DbusMenu&) = delete;
    DbusMenu& operator=(const DbusMenu&) = delete;

    // Puts the menu on `connection` at `path`; false when that path is taken.
    bool Export(GDBusConnection* connection, const char* path);
    void Unexport();

private:
    static void OnMethodCall(GDBusConnection*, const char* sender, const char* path,
                             const char* interface, const char* method, GVariant* parameters,
                             GDBusMethodInvocation* invocation, gpointer self);
    static GVariant* OnGetProperty(GDBusConnection*, const char* sender, const char* path,
                                   const char* interface, const char* property, GError** error,
                                   gpointer self);

    const TrayMenuEntry* Find(int id) const;
    GVariant* Properties(int id, const std::vector<std::string>& names) const;
    GVariant* Node(int id, int depth, const std::vector<std::string>& names) const;
    void HandleMethod(const std::string& method, GVariant* parameters,
                      GDBusMethodInvocation* invocation);

    std::vector<TrayMenuEntry> m_entries;
    std::function<void(int id)> m_onClicked;
    GObjectPtr<GDBusConnection> m_connection;
    guint m_registration = 0;
};

}  // namespace zelvane
