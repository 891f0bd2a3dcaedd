/*
 * Serves the desktop notifications interface to tests on a private connection to the session bus.
 * It answers capability and server-information queries, records each Notify and CloseNotification,
 * and sends the signals a real server would. The constructor connects and exports the object, and
 * Start then claims the well-known name; only after that can the code under test reach it.
 * OnMethodCall does all the answering and fills the notices, closed ids and call log that tests
 * read. Invoke and CloseNotification both emit through Emit, which flushes, so each signal is sent
 * before it returns.
 */
#include "tray/TestNotifications.h"

#include "tray/TestWatcher.h"

namespace zelvane::testing {
namespace {

constexpr const char* kName = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";

// The introspection data the object is exported with. GDBus checks incoming calls against these
// signatures, so only these four methods, with these arguments, reach OnMethodCall.
constexpr const char* kIntrospection = R"xml(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/>
      <arg type="u" direction="in"/>
      <arg type="s" direction="in"/>
      <arg type="s" direction="in"/>
      <arg type="s" direction="in"/>
      <arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/>
      <arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification">
      <arg type="u" direction="in"/>
    </method>
    <method name="GetCapabilities">
      <arg type="as" direction="out"/>
    </method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/>
      <arg type="s" direction="out"/>
      <arg type="s" direction="out"/>
      <arg type="s" direction="out"/>
    </method>
  </interface>
</node>)xml";

// The reason a notification closed, as the server reports it.
constexpr uint32_t kDismissed = 2;
constexpr uint32_t kClosedByCall = 3;

}  // namespace

TestNotifications::TestNotifications() {
    // With no session bus address the constructor stops here, leaving m_connection null so that
    // Start returns false.
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!address) return;
    // A connection of its own rather than the shared one from g_bus_get, so the server is a
    // separate peer with its own unique name. The message bus flag makes it register with the bus.
    m_connection = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    g_free(address);
    if (!m_connection) return;
    // Closing this connection, as the destructor does, must not end the test process.
    g_dbus_connection_set_exit_on_close(m_connection, FALSE);
    // Parsed once for every instance and kept for the life of the process; interfaces[0] is the
    // one interface the XML declares.
    static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    static const GDBusInterfaceVTable vtable = {
        &TestNotifications::OnMethodCall, nullptr, nullptr, {}};
    m_registration = g_dbus_connection_register_object(m_connection, kPath, node->interfaces[0],
                                                       &vtable, this, nullptr, nullptr);
}

TestNotifications::~TestNotifications() {
    // Teardown runs in this order: the name is released, the object is unregistered, then the
    // connection is closed and dropped.
    if (m_ownId) g_bus_unown_name(m_ownId);
    if (m_registration) g_dbus_connection_unregister_object(m_connection, m_registration);
    if (m_connection) {
        g_dbus_connection_close_sync(m_connection, nullptr, nullptr);
        g_object_unref(m_connection);
    }
}

bool TestNotifications::Start() {
    // Fails without a connection, or on a second call while a name request is already held.
    if (!m_connection || m_ownId) return false;
    // With DO_NOT_QUEUE, a name that is already taken fails at once instead of waiting in line:
    // the second callback runs and m_owned stays false.
    m_ownId = g_bus_own_name_on_connection(
        m_connection, kName, G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
        [](GDBusConnection*, const char*, gpointer self) {
            static_cast<TestNotifications*>(self)->m_owned = true;
        },
        [](GDBusConnection*, const char*, gpointer self) {
            static_cast<TestNotifications*>(self)->m_owned = false;
        },
        this, nullptr);
    return PumpUntil([this] { return m_owned; });
}

void TestNotifications::Emit(const char* signal, GVariant* parameters) {
    // A null destination broadcasts the signal, and the flush sends it before the caller goes on
    // to pump or check.
    g_dbus_connection_emit_signal(m_connection, nullptr, kPath, kName, signal, parameters, nullptr);
    g_dbus_connection_flush_sync(m_connection, nullptr, nullptr);
}

void TestNotifications::Invoke(uint32_t id, const std::string& action,
                               const std::string& activation_token) {
    // Signals go out in this order: the optional ActivationToken, then ActionInvoked, then
    // NotificationClosed with reason kDismissed.
    if (!activation_token.empty()) {
        Emit("ActivationToken", g_variant_new("(us)", id, activation_token.c_str()));
    }
    Emit("ActionInvoked", g_variant_new("(us)", id, action.c_str()));
    Emit("NotificationClosed", g_variant_new("(uu)", id, kDismissed));
}

void TestNotifications::OnMethodCall(GDBusConnection*, const char*, const char*, const char*,
                                     const char* method, GVariant* parameters,
                                     GDBusMethodInvocation* invocation, gpointer self) {
    auto* server = static_cast<TestNotifications*>(self);
    const std::string name = method;
    server->m_calls.push_back(name);
    if (name == "GetCapabilities" && server->m_capabilitiesFail) {
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed",
                                                   "no capabilities today");
        return;
    }
    if (name == "GetCapabilities") {
        GVariantBuilder caps;
        g_variant_builder_init(&caps, G_VARIANT_TYPE("as"));
        for (const std::string& c : server->m_capabilities) {
            g_variant_builder_add(&caps, "s", c.c_str());
        }
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(as)", &caps));
        return;
    }
    if (name == "GetServerInformation") {
        g_dbus_method_invocation_return_value(
            invocation, g_variant_new("(ssss)", "zelvane-test", "zelvane", "1", "1.2"));
        return;
    }
    if (name == "CloseNotification") {
        uint32_t id = 0;
        g_variant_get(parameters, "(u)", &id);
        server->m_closed.push_back(id);
        // The reply goes out before the NotificationClosed signal with reason kClosedByCall.
        g_dbus_method_invocation_return_value(invocation, nullptr);
        server->Emit("NotificationClosed", g_variant_new("(uu)", id, kClosedByCall));
        return;
    }
    // Of the declared methods, only Notify is left to handle here.
    Notice n;
    const char *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
    GVariant* actions = nullptr;
    GVariant* hints = nullptr;
    gint32 timeout = 0;
    // The &s strings borrow from parameters and are copied into the notice below. Actions and
    // hints come out as references, which are dropped after use.
    g_variant_get(parameters, "(&su&s&s&s@as@a{sv}i)", &app, &n.replaces_id, &icon, &summary, &body,
                  &actions, &hints, &timeout);
    n.app_name = app;
    n.app_icon = icon;
    n.summary = summary;
    n.body = body;
    gsize count = 0;
    // The strings still belong to the variant, so only the array is freed.
    const gchar** list = g_variant_get_strv(actions, &count);
    for (gsize i = 0; i < count; ++i) n.actions.emplace_back(list[i]);
    g_free(list);
    // A missing hint, or one of another type, leaves every image field at its zero default.
    if (GVariant* image =
            g_variant_lookup_value(hints, "image-data", G_VARIANT_TYPE("(iiibiiay)"))) {
        GVariant* bytes = nullptr;
        gboolean alpha = FALSE;
        g_variant_get(image, "(iiibii@ay)", &n.image_width, &n.image_height, &n.image_rowstride,
                      &alpha, &n.image_bits, &n.image_channels, &bytes);
        n.image_alpha = alpha;
        gsize size = 0;
        const void* data = g_variant_get_fixed_array(bytes, &size, 1);
        n.image_bytes.assign(static_cast<const char*>(data), size);
        g_variant_unref(bytes);
        g_variant_unref(image);
    }
    g_variant_unref(actions);
    g_variant_unref(hints);
    // A replacing notice keeps its id and does not advance m_next; otherwise ids count up from 1.
    // For example, two fresh notices get 1 and 2, one replacing 1 answers 1, and the next fresh
    // one gets 3.
    n.id = n.replaces_id ? n.replaces_id : ++server->m_next;
    server->m_notices.push_back(n);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", n.id));
}

}  // namespace zelvane::testing
