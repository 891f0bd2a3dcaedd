#pragma once

#include <gio/gio.h>

#include <string>
#include <vector>

#include "common/Pump.h"

namespace zelvane::testing {

// A StatusNotifierWatcher of the test's own, on a connection of its own to the
// session bus, and the desktop panel behind it: it keeps the items that
// register, drops each when its bus name goes, and reads and calls them as a
// panel would. Calls wait on this thread's main loop, from which the item under
// test answers.
class TestWatcher {
public:
    TestWatcher();
    ~TestWatcher();
    TestWatcher(const TestWatcher&) = delete;
    TestWatcher& operator=(const TestWatcher&) = delete;

    // Takes or gives up the watcher's well-known name, and waits until the bus
    // has done so.
    bool Start();
    void Stop();
    // Registration then fails with an error.
    void set_refuse(bool refuse) { m_refuse = refuse; }
    // Whether a host shows the items (IsStatusNotifierHostRegistered); a
    // change is announced as a watcher does. A host from the start.
    void SetHost(bool host);

    // The bus names of the items registered and still on the bus.
    const std::vector<std::string>& items() const { return m_items; }
    int registrations() const { return m_registrations; }

    // A method call; null (and the error's name in `error`) when it failed.
    // The caller owns the reply.
    GVariant* Call(const std::string& service, const char* path, const char* interface,
                   const char* method, GVariant* parameters, std::string* error = nullptr);
    // One property, unboxed; null when it could not be read.
    GVariant* Property(const std::string& service, const char* path, const char* interface,
                       const char* name);

private:
    static void OnMethodCall(GDBusConnection*, const char* sender, const char*, const char*,
                             const char* method, GVariant* parameters,
                             GDBusMethodInvocation* invocation, gpointer self);

    GDBusConnection* m_connection = nullptr;
    guint m_registration = 0;
    guint m_ownId = 0;
    bool m_owned = false;
    bool m_refuse = false;
    bool m_host = true;
    int m_registrations = 0;
    std::vector<std::string> m_items;
    std::vector<guint> m_itemWatches;
};

// The printed form of a value with its types, for comparing in tests; "<null>"
// for none.
std::string Printed(GVariant* value, bool unref = true);

}  // namespace zelvane::testing
