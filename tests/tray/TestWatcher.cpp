#include "tray/TestWatcher.h"

#include <algorithm>

namespace zelvane::testing {
namespace {

constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";

constexpr const char* kIntrospection = R"xml(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem">
      <arg type="s" name="service" direction="in"/>
    </method>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <signal name="StatusNotifierHostRegistered"/>
    <signal name="StatusNotifierHostUnregistered"/>
  </interface>
</node>)xml";

}  // namespace

std::string Printed(GVariant* value, bool unref) {
    if (!value) return "<null>";
    // TRUE adds type annotations, so values that print alike but differ in type compare unequal (a
    // uint32 prints as "uint32 1").
    gchar* text = g_variant_print(value, TRUE);
    std::string out = text;
    g_free(text);
    if (unref) g_variant_unref(value);
    return out;
}

TestWatcher::TestWatcher() {
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!address) return;
    m_connection = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    g_free(address);
    if (!m_connection) return;
    g_dbus_connection_set_exit_on_close(m_connection, FALSE);
    // Parsed once and kept for the process, since the registered object keeps pointing into it.
    static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    static const GDBusInterfaceVTable vtable = {
        &TestWatcher::OnMethodCall,
        [](GDBusConnection*, const char*, const char*, const char*, const char*, GError**,
           gpointer self) -> GVariant* {
            // The interface has a single property, so the getter returns m_host without checking
            // which property was asked for.
            return g_variant_new_boolean(static_cast<TestWatcher*>(self)->m_host);
        },
        nullptr,
        {}};
    m_registration =
        g_dbus_connection_register_object(m_connection, "/StatusNotifierWatcher",
                                          node->interfaces[0], &vtable, this, nullptr, nullptr);
}

TestWatcher::~TestWatcher() {
    // Watches go first, so no vanish callback reaches m_items while the watcher is being taken
    // apart.
    for (guint watch : m_itemWatches) g_bus_unwatch_name(watch);
    if (m_ownId) g_bus_unown_name(m_ownId);
    if (m_registration) g_dbus_connection_unregister_object(m_connection, m_registration);
    if (m_connection) {
        g_dbus_connection_close_sync(m_connection, nullptr, nullptr);
        g_object_unref(m_connection);
    }
}

bool TestWatcher::Start() {
    if (!m_connection || m_ownId) return false;
    m_ownId = g_bus_own_name_on_connection(
        m_connection, kWatcherName, G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
        [](GDBusConnection*, const char*, gpointer self) {
            static_cast<TestWatcher*>(self)->m_owned = true;
        },
        [](GDBusConnection*, const char*, gpointer self) {
            static_cast<TestWatcher*>(self)->m_owned = false;
        },
        this, nullptr);
    return PumpUntil([this] { return m_owned; });
}

void TestWatcher::Stop() {
    if (!m_ownId) return;
    g_bus_unown_name(m_ownId);
    m_ownId = 0;
    m_owned = false;
    // The name is released once the bus has answered a call sent after it.
    GVariant* reply = Call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "GetId", nullptr);
    if (reply) g_variant_unref(reply);
}

void TestWatcher::SetHost(bool host) {
    m_host = host;
    if (!m_connection) return;
    // Sent even when the value has not changed. The flush puts the signal on the wire before
    // SetHost returns.
    g_dbus_connection_emit_signal(
        m_connection, nullptr, "/StatusNotifierWatcher", kWatcherName,
        host ? "StatusNotifierHostRegistered" : "StatusNotifierHostUnregistered", nullptr, nullptr);
    g_dbus_connection_flush_sync(m_connection, nullptr, nullptr);
}

void TestWatcher::OnMethodCall(GDBusConnection*, const char* sender, const char*, const char*,
                               const char*, GVariant* parameters, GDBusMethodInvocation* invocation,
                               gpointer self) {
    auto* watcher = static_cast<TestWatcher*>(self);
    const char* service = nullptr;
    g_variant_get(parameters, "(&s)", &service);
    // A refused registration is not counted in m_registrations and leaves m_items unchanged.
    if (watcher->m_refuse) {
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed",
                                                   "refused");
        return;
    }
    ++watcher->m_registrations;
    // An item names itself by its bus name, or by its path on the caller's.
    const std::string name = service[0] == '/' ? sender : service;
    // A name already listed is not added again, so re-registering adds neither a duplicate nor a
    // second watch.
    if (std::find(watcher->m_items.begin(), watcher->m_items.end(), name) ==
        watcher->m_items.end()) {
        watcher->m_items.push_back(name);
        watcher->m_itemWatches.push_back(g_bus_watch_name_on_connection(
            watcher->m_connection, name.c_str(), G_BUS_NAME_WATCHER_FLAGS_NONE, nullptr,
            [](GDBusConnection*, const char* gone, gpointer data) {
                auto& items = static_cast<TestWatcher*>(data)->m_items;
                std::erase(items, std::string(gone));
            },
            watcher, nullptr));
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* TestWatcher::Call(const std::string& service, const char* path, const char* interface,
                            const char* method, GVariant* parameters, std::string* error) {
    // Outlives a call that times out: its answer may still come.
    struct Pending {
        bool done = false;
        bool abandoned = false;
        GVariant* reply = nullptr;
        GError* error = nullptr;
    };
    if (!m_connection) {
        // Sinks and frees floating parameters, so the caller's ownership of them ends the same way
        // whether or not the call is sent.
        if (parameters) g_variant_unref(g_variant_ref_sink(parameters));
        if (error) *error = "no connection";
        return nullptr;
    }
    auto* pending = new Pending;
    g_dbus_connection_call(
        m_connection, service.c_str(), path, interface, method, parameters, nullptr,
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* p = static_cast<Pending*>(data);
            p->reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &p->error);
            p->done = true;
            // A call that has already returned "no answer" leaves the Pending to this callback,
            // which frees it and any late reply.
            if (!p->abandoned) return;
            if (p->reply) g_variant_unref(p->reply);
            if (p->error) g_error_free(p->error);
            delete p;
        },
        pending);
    if (!PumpUntil([&] { return pending->done; }, 10000)) {
        pending->abandoned = true;
        if (error) *error = "no answer";
        return nullptr;
    }
    GVariant* reply = pending->reply;
    if (pending->error) {
        if (error) {
            gchar* remote = g_dbus_error_get_remote_error(pending->error);
            *error = remote ? remote : pending->error->message;
            g_free(remote);
        }
        g_error_free(pending->error);
    }
    delete pending;
    // Null whenever pending->error was set. Otherwise the caller takes over the reply.
    return reply;
}

GVariant* TestWatcher::Property(const std::string& service, const char* path, const char* interface,
                                const char* name) {
    GVariant* reply = Call(service, path, "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", interface, name));
    if (!reply) return nullptr;
    GVariant* value = nullptr;
    // "(v)" takes a new reference to the boxed value, so it outlives the reply unreffed next.
    g_variant_get(reply, "(v)", &value);
    g_variant_unref(reply);
    return value;
}

}  // namespace zelvane::testing
