#include "tray/TestPortal.h"

#include "tray/TestWatcher.h"

namespace zelvane::testing {
namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kShortcuts = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* kRequest = "org.freedesktop.portal.Request";
constexpr const char* kSession = "org.freedesktop.portal.Session";

constexpr const char* kIntrospection = R"xml(<node>
  <interface name="org.freedesktop.portal.GlobalShortcuts">
    <method name="CreateSession">
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
    <method name="BindShortcuts">
      <arg type="o" name="session_handle" direction="in"/>
      <arg type="a(sa{sv})" name="shortcuts" direction="in"/>
      <arg type="s" name="parent_window" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="request_handle" direction="out"/>
    </method>
    <signal name="Activated">
      <arg type="o" name="session_handle"/>
      <arg type="s" name="shortcut_id"/>
      <arg type="t" name="timestamp"/>
      <arg type="a{sv}" name="options"/>
    </signal>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="org.freedesktop.portal.Request">
    <method name="Close"/>
    <signal name="Response">
      <arg type="u" name="response"/>
      <arg type="a{sv}" name="results"/>
    </signal>
  </interface>
  <interface name="org.freedesktop.portal.Session">
    <method name="Close"/>
    <signal name="Closed">
      <arg type="a{sv}" name="details"/>
    </signal>
  </interface>
  <interface name="org.freedesktop.portal.Settings">
    <method name="ReadAll">
      <arg type="as" name="namespaces" direction="in"/>
      <arg type="a{sa{sv}}" name="value" direction="out"/>
    </method>
  </interface>
</node>)xml";

// Parses the introspection XML once into a static node that is never freed, and returns the named
// interface from it. The result is null for a name the XML does not declare.
GDBusInterfaceInfo* Interface(const char* name) {
    static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    return g_dbus_node_info_lookup_interface(node, name);
}

// The portal's form of a caller's unique name in its object paths.
std::string SenderElement(const char* sender) {
    // The pointer arithmetic drops a leading ':' and the loop turns every '.' into '_', so the
    // unique name ":1.42" becomes "1_42".
    std::string out = sender + (sender[0] == ':' ? 1 : 0);
    for (char& c : out) {
        if (c == '.') c = '_';
    }
    return out;
}

std::string Token(GVariant* options, const char* key) {
    const char* token = nullptr;
    // "&s" borrows the string from inside `options`, and the return converts it to std::string
    // before the caller unrefs `options`. A missing key gives an empty token, so a path built from
    // it ends in its slash.
    return g_variant_lookup(options, key, "&s", &token) ? token : "";
}

}  // namespace

TestPortal::TestPortal(bool global_shortcuts) {
    // Opens a private connection rather than the shared session-bus singleton. Closing it in the
    // destructor then drops only the portal's name and objects.
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!address) return;
    // MESSAGE_BUS_CONNECTION makes the connection say Hello to the bus, which gives it a unique
    // name before it returns. A failure leaves m_connection null, and Start then returns false.
    m_connection = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    g_free(address);
    if (!m_connection) return;
    // Without this, the bus closing the connection would end the whole test process.
    g_dbus_connection_set_exit_on_close(m_connection, FALSE);
    // A static table is used because GDBus keeps the pointer for as long as the object stays
    // registered.
    static const GDBusInterfaceVTable vtable = {
        &TestPortal::OnMethodCall, &TestPortal::OnGetProperty, nullptr, {}};
    // Without global shortcuts the portal still answers at its path, with
    // another of its interfaces.
    m_registration = g_dbus_connection_register_object(
        m_connection, kPortalPath,
        Interface(global_shortcuts ? kShortcuts : "org.freedesktop.portal.Settings"), &vtable, this,
        nullptr, nullptr);
}

TestPortal::~TestPortal() {
    // Gives up the name before the objects go, so no new call is routed to handlers that are about
    // to be unregistered.
    if (m_ownId) g_bus_unown_name(m_ownId);
    if (m_connection) {
        for (auto& [path, held] : m_held) {
            g_dbus_connection_unregister_object(m_connection, held.registration);
            // Each held answer owns a reference to its results, taken in Respond. It is dropped
            // here because the answer is never sent.
            g_variant_unref(held.results);
        }
        for (auto& [path, registration] : m_sessions) {
            g_dbus_connection_unregister_object(m_connection, registration);
        }
        if (m_registration) g_dbus_connection_unregister_object(m_connection, m_registration);
        // Flushes and closes before the unref, so the bus sees the name and objects go before the
        // destructor returns.
        g_dbus_connection_close_sync(m_connection, nullptr, nullptr);
        g_object_unref(m_connection);
    }
}

bool TestPortal::Start() {
    // Fails when there is no connection or the name has already been asked for. A second Start
    // without a Stop therefore returns false.
    if (!m_connection || m_ownId) return false;
    // DO_NOT_QUEUE makes the bus refuse the name outright when another owner holds it. Only the
    // acquired callback sets m_owned, so the wait below never succeeds in that case.
    m_ownId = g_bus_own_name_on_connection(
        m_connection, kPortalName, G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
        [](GDBusConnection*, const char*, gpointer self) {
            static_cast<TestPortal*>(self)->m_owned = true;
        },
        [](GDBusConnection*, const char*, gpointer self) {
            static_cast<TestPortal*>(self)->m_owned = false;
        },
        this, nullptr);
    return PumpUntil([this] { return m_owned; });
}

void TestPortal::Stop() {
    if (!m_ownId) return;
    g_bus_unown_name(m_ownId);
    m_ownId = 0;
    // Cleared at once, because the lost callback is not expected once the name has been unowned by
    // id.
    m_owned = false;
    // The name is released once the bus has answered a call sent after it.
    GVariant* reply = g_dbus_connection_call_sync(
        m_connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "GetId", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (reply) g_variant_unref(reply);
}

std::vector<std::string> TestPortal::open_sessions() const {
    std::vector<std::string> out;
    for (const auto& [path, registration] : m_sessions) out.push_back(path);
    return out;
}

void TestPortal::Release() {
    // Empties m_held before any answer goes out. held() then reads zero, and the loop walks a map
    // nothing else touches.
    std::map<std::string, Held> held;
    held.swap(m_held);
    for (auto& [path, h] : held) {
        g_dbus_connection_unregister_object(m_connection, h.registration);
        // Answer takes over the reference to results that Respond stored, so the held entry is not
        // unreffed here.
        Answer(h.destination, path, h.response, h.results);
    }
}

void TestPortal::Activate(const std::string& session, const std::string& id,
                          const std::string& activation_token) {
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    if (!activation_token.empty()) {
        // The key is left out entirely for an empty token, rather than sent with an empty string.
        g_variant_builder_add(&options, "{sv}", "activation_token",
                              g_variant_new_string(activation_token.c_str()));
    }
    // A null destination broadcasts the signal to every match on the bus, the way the real portal
    // does. The timestamp is always 1234.
    g_dbus_connection_emit_signal(
        m_connection, nullptr, kPortalPath, kShortcuts, "Activated",
        g_variant_new("(osta{sv})", session.c_str(), id.c_str(), guint64{1234}, &options), nullptr);
}

void TestPortal::CloseSession(const std::string& session) {
    auto it = m_sessions.find(session);
    // An unknown path does nothing, so no Closed signal is sent for a session that is not open.
    if (it == m_sessions.end()) return;
    // Unregisters before the signal is sent, so a Close call made in answer to Closed finds no
    // object.
    g_dbus_connection_unregister_object(m_connection, it->second);
    m_sessions.erase(it);
    GVariantBuilder details;
    g_variant_builder_init(&details, G_VARIANT_TYPE_VARDICT);
    g_dbus_connection_emit_signal(m_connection, nullptr, session.c_str(), kSession, "Closed",
                                  g_variant_new("(a{sv})", &details), nullptr);
}

void TestPortal::Fence(const std::string& destination) {
    // Goes only to `destination`. No object is registered at the fence path, so only its order on
    // this connection matters: the bus delivers it after every earlier message from here.
    g_dbus_connection_emit_signal(m_connection, destination.c_str(), kFencePath, kFenceInterface,
                                  "Fence", nullptr, nullptr);
}

void TestPortal::Respond(const std::string& destination, const std::string& path, uint32_t response,
                         GVariant* results) {
    // Takes ownership of the floating results made by g_variant_builder_end. Both branches then
    // hold one real reference, which Answer or the request's Close drops.
    g_variant_ref_sink(results);
    if (!answers.hold) return Answer(destination, path, response, results);
    // A request waiting for its answer can be closed by the caller.
    static const GDBusInterfaceVTable vtable = {&TestPortal::OnMethodCall, nullptr, nullptr, {}};
    // The Request object exists only while an answer is held. It lets the client's Close reach
    // OnMethodCall and be counted.
    const guint registration = g_dbus_connection_register_object(
        m_connection, path.c_str(), Interface(kRequest), &vtable, this, nullptr, nullptr);
    m_held[path] = {destination, response, results, registration};
}

void TestPortal::Answer(const std::string& destination, const std::string& path, uint32_t response,
                        GVariant* results) {
    // "@a{sv}" takes its own reference to results, which lets the unref below release the one
    // taken in Respond.
    g_dbus_connection_emit_signal(m_connection, destination.c_str(), path.c_str(), kRequest,
                                  "Response", g_variant_new("(u@a{sv})", response, results),
                                  nullptr);
    g_variant_unref(results);
}

void TestPortal::OnMethodCall(GDBusConnection*, const char* sender, const char* path,
                              const char* interface, const char* method, GVariant* parameters,
                              GDBusMethodInvocation* invocation, gpointer self) {
    auto* portal = static_cast<TestPortal*>(self);
    const std::string name = method;
    const std::string base = std::string(kPortalPath) + "/";
    // E.g. sender ":1.42" gives "1_42", which is the element of both the request path and the
    // session path.
    const std::string caller = SenderElement(sender);

    // Close on a Request or Session path is told apart by interface, before any method name is
    // checked. A Close on a path that is not held or open still gets an empty success reply.
    if (g_strcmp0(interface, kRequest) == 0) {
        auto it = portal->m_held.find(path);
        if (it != portal->m_held.end()) {
            g_dbus_connection_unregister_object(portal->m_connection, it->second.registration);
            g_variant_unref(it->second.results);
            portal->m_held.erase(it);
            // Counts only closes that caught a held answer, which matches closed_requests().
            ++portal->m_closedRequests;
        }
        return g_dbus_method_invocation_return_value(invocation, nullptr);
    }
    if (g_strcmp0(interface, kSession) == 0) {
        auto it = portal->m_sessions.find(path);
        if (it != portal->m_sessions.end()) {
            g_dbus_connection_unregister_object(portal->m_connection, it->second);
            portal->m_sessions.erase(it);
        }
        return g_dbus_method_invocation_return_value(invocation, nullptr);
    }
    // The Settings interface's one method always answers with an empty dictionary, whatever
    // namespaces are asked for.
    if (name == "ReadAll") {
        return g_dbus_method_invocation_return_value(invocation,
                                                     g_variant_new_parsed("(@a{sa{sv}} {},)"));
    }

    if (name == "CreateSession") {
        GVariant* options = g_variant_get_child_value(parameters, 0);
        // E.g. handle_token "t1" from ":1.42" gives base + "request/1_42/t1". The client predicts
        // this path, which is why the same token names it.
        const std::string request =
            base + "request/" + caller + "/" + Token(options, "handle_token");
        const std::string session =
            base + "session/" + caller + "/" + Token(options, "session_handle_token");
        g_variant_unref(options);
        ++portal->m_creates;
        GVariantBuilder results;
        g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
        // Only a granted create (response 0) makes the session object and reports session_handle.
        // A cancelled or failed one answers with empty results.
        if (portal->answers.create == 0) {
            static const GDBusInterfaceVTable vtable = {
                &TestPortal::OnMethodCall, nullptr, nullptr, {}};
            portal->m_sessions[session] = g_dbus_connection_register_object(
                portal->m_connection, session.c_str(), Interface(kSession), &vtable, portal,
                nullptr, nullptr);
            g_variant_builder_add(&results, "{sv}", "session_handle",
                                  g_variant_new_string(session.c_str()));
        }
        // The answer may come before the call returns: the caller listens
        // for it on the path its token names.
        portal->Respond(sender, request, portal->answers.create, g_variant_builder_end(&results));
        return g_dbus_method_invocation_return_value(invocation,
                                                     g_variant_new("(o)", request.c_str()));
    }

    // BindShortcuts
    const char* session = nullptr;
    GVariantIter* shortcuts = nullptr;
    GVariant* options = nullptr;
    // The nullptr skips parent_window. The session and options strings are borrowed from
    // `parameters`, which stays alive for the whole call.
    g_variant_get(parameters, "(&oa(sa{sv})&s@a{sv})", &session, &shortcuts, nullptr, &options);
    const std::string request = base + "request/" + caller + "/" + Token(options, "handle_token");
    g_variant_unref(options);
    // A bind to a session that is not open gets a D-Bus error instead of a request and a Response
    // signal.
    if (!portal->m_sessions.count(session)) {
        g_variant_iter_free(shortcuts);
        return g_dbus_method_invocation_return_dbus_error(
            invocation, "org.freedesktop.DBus.Error.InvalidArgs", "no such session");
    }
    GVariantBuilder bound;
    g_variant_builder_init(&bound, G_VARIANT_TYPE("a(sa{sv})"));
    const char* id = nullptr;
    GVariant* properties = nullptr;
    // Each shortcut is recorded in m_binds even when bind_none leaves it out of the answer, so
    // tests see what was asked for as well as what was granted.
    while (g_variant_iter_next(shortcuts, "(&s@a{sv})", &id, &properties)) {
        Bound b{session, id, Token(properties, "description"),
                Token(properties, "preferred_trigger")};
        g_variant_unref(properties);
        if (!portal->answers.bind_none) {
            GVariantBuilder p;
            g_variant_builder_init(&p, G_VARIANT_TYPE_VARDICT);
            g_variant_builder_add(&p, "{sv}", "description",
                                  g_variant_new_string(b.description.c_str()));
            g_variant_builder_add(&p, "{sv}", "trigger_description",
                                  g_variant_new_string(("Press " + b.trigger).c_str()));
            g_variant_builder_add(&bound, "(sa{sv})", b.id.c_str(), &p);
        }
        portal->m_binds.push_back(std::move(b));
    }
    g_variant_iter_free(shortcuts);
    GVariantBuilder results;
    g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
    // The shortcuts list is sent whatever answers.bind says, and is empty under bind_none.
    g_variant_builder_add(&results, "{sv}", "shortcuts", g_variant_builder_end(&bound));
    portal->Respond(sender, request, portal->answers.bind, g_variant_builder_end(&results));
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", request.c_str()));
}

GVariant* TestPortal::OnGetProperty(GDBusConnection*, const char*, const char*, const char*,
                                    const char* property, GError** error, gpointer) {
    // Only "version" is readable, always 1. Any other name gets UNKNOWN_PROPERTY.
    if (g_strcmp0(property, "version") == 0) return g_variant_new_uint32(1);
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no such property");
    return nullptr;
}

}  // namespace zelvane::testing
