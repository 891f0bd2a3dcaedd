/*
 * Serves a flat tray menu over D-Bus with the dbusmenu interface: id 0 is the root and each
 * TrayMenuEntry is one child without children of its own. Export registers the object with a
 * static vtable and the menu as user data, and GLib's callbacks pass each call on to HandleMethod,
 * which builds its replies from m_entries afresh every time. The revision stays 1 because the
 * entries never change. A click reaches on_clicked only after the reply has been sent, since the
 * handler may destroy the menu.
 */
#include "tray/DbusMenu.h"

#include <algorithm>

namespace zelvane {
namespace {

// The interface name, used both in the XML below and for looking it up once parsed.
constexpr const char* kInterface = "com.canonical.dbusmenu";
// The D-Bus error for an id no entry has, or a property the item lacks.
constexpr const char* kInvalidArgs = "org.freedesktop.DBus.Error.InvalidArgs";
// The menu never changes while it is on the bus.
constexpr guint32 kRevision = 1;

// The introspection data GLib registers the object with; it checks incoming calls against these
// signatures.
constexpr const char* kIntrospection = R"xml(<node>
  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg type="i" name="parentId" direction="in"/>
      <arg type="i" name="recursionDepth" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="u" name="revision" direction="out"/>
      <arg type="(ia{sv}av)" name="layout" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="a(ia{sv})" name="properties" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="name" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <method name="Event">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="eventId" direction="in"/>
      <arg type="v" name="data" direction="in"/>
      <arg type="u" name="timestamp" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg type="a(isvu)" name="events" direction="in"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg type="i" name="id" direction="in"/>
      <arg type="b" name="needUpdate" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="ai" name="updatesNeeded" direction="out"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg type="a(ia{sv})" name="updatedProps"/>
      <arg type="a(ias)" name="removedProps"/>
    </signal>
    <signal name="LayoutUpdated">
      <arg type="u" name="revision"/>
      <arg type="i" name="parent"/>
    </signal>
    <signal name="ItemActivationRequested">
      <arg type="i" name="id"/>
      <arg type="u" name="timestamp"/>
    </signal>
  </interface>
</node>)xml";

// The node info is kept in a static for the life of the process, and the interface info it returns
// is borrowed from it.
GDBusInterfaceInfo* InterfaceInfo() {
    // Parsed once; the text is ours and always valid.
    static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    return g_dbus_node_info_lookup_interface(node, kInterface);
}

// "&s" points into the variant's own data, so each string is copied before the caller drops the
// variant. An empty array gives an empty vector, which Properties reads as asking for everything.
std::vector<std::string> Strings(GVariant* strv) {
    std::vector<std::string> out;
    GVariantIter iter;
    const char* s;
    g_variant_iter_init(&iter, strv);
    while (g_variant_iter_next(&iter, "&s", &s)) out.emplace_back(s);
    return out;
}

// Hosts read '_' as the mark of a mnemonic; a label shows it doubled.
std::string MenuLabel(const std::string& label) {
    // "Save_As" becomes "Save__As", which the host shows as a single underscore with no mnemonic.
    std::string out;
    for (char c : label) {
        out += c;
        if (c == '_') out += '_';
    }
    return out;
}

}  // namespace

// Takes the entries and the click handler; on_clicked receives the id of the clicked entry.
DbusMenu::DbusMenu(std::vector<TrayMenuEntry> entries, std::function<void(int id)> on_clicked)
    : m_entries(std::move(entries)), m_onClicked(std::move(on_clicked)) {
    // Id 0 is the root: an entry may not take it.
    std::erase_if(m_entries, [](const TrayMenuEntry& e) { return e.id == 0; });
}

DbusMenu::~DbusMenu() {
    Unexport();
}

// Unexports first, so exporting again moves the menu instead of leaving a second registration
// behind. No free function is given for the user data, so the menu must stay alive while it is
// registered, and its destructor unexports it.
bool DbusMenu::Export(GDBusConnection* connection, const char* path) {
    Unexport();
    static const GDBusInterfaceVTable vtable = {
        &DbusMenu::OnMethodCall, &DbusMenu::OnGetProperty, nullptr, {}};
    m_registration = g_dbus_connection_register_object(connection, path, InterfaceInfo(), &vtable,
                                                       this, nullptr, nullptr);
    // A registration id of 0 means the call failed; the menu then stays unexported.
    if (m_registration == 0) return false;
    // A reference is held so Unexport can unregister on the same connection after the caller drops
    // theirs.
    m_connection = GObjectPtr<GDBusConnection>::Ref(connection);
    return true;
}

void DbusMenu::Unexport() {
    if (m_registration) g_dbus_connection_unregister_object(m_connection.get(), m_registration);
    m_registration = 0;
    m_connection.reset();
}

// Ids are found by a linear search; the first entry with a given id wins.
const TrayMenuEntry* DbusMenu::Find(int id) const {
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [id](const TrayMenuEntry& e) { return e.id == id; });
    return it == m_entries.end() ? nullptr : &*it;
}

// An empty name list asks for every property. The root only has children-display; an entry has
// label, enabled and visible, the last two always true; an unknown id gets an empty dictionary.
// The result is floating, for the caller to take over.
GVariant* DbusMenu::Properties(int id, const std::vector<std::string>& names) const {
    auto wanted = [&](const char* name) {
        return names.empty() || std::find(names.begin(), names.end(), name) != names.end();
    };
    GVariantBuilder props;
    g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
    if (id == 0) {
        if (wanted("children-display")) {
            g_variant_builder_add(&props, "{sv}", "children-display",
                                  g_variant_new_string("submenu"));
        }
    } else if (const TrayMenuEntry* entry = Find(id)) {
        if (wanted("label")) {
            g_variant_builder_add(&props, "{sv}", "label",
                                  g_variant_new_string(MenuLabel(entry->label).c_str()));
        }
        if (wanted("enabled"))
            g_variant_builder_add(&props, "{sv}", "enabled", g_variant_new_boolean(TRUE));
        if (wanted("visible"))
            g_variant_builder_add(&props, "{sv}", "visible", g_variant_new_boolean(TRUE));
    }
    return g_variant_builder_end(&props);
}

// Children are listed only under the root and only for a nonzero depth, and each is built with
// depth 0. GetLayout(0, -1) gives the root with every entry, (0, 0) the root alone, and (5, 2)
// entry 5 alone.
GVariant* DbusMenu::Node(int id, int depth, const std::vector<std::string>& names) const {
    GVariantBuilder children;
    g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
    // A negative depth asks for the whole tree; the entries have no children.
    if (id == 0 && depth != 0) {
        for (const TrayMenuEntry& entry : m_entries) {
            g_variant_builder_add(&children, "v", Node(entry.id, 0, names));
        }
    }
    // "@a{sv}" takes over the floating properties, and "av" ends the children builder.
    return g_variant_new("(i@a{sv}av)", id, Properties(id, names), &children);
}

// The static function GLib calls; the user data is the menu Export registered.
void DbusMenu::OnMethodCall(GDBusConnection*, const char*, const char*, const char*,
                            const char* method, GVariant* parameters,
                            GDBusMethodInvocation* invocation, gpointer self) {
    static_cast<DbusMenu*>(self)->HandleMethod(method, parameters, invocation);
}

void DbusMenu::HandleMethod(const std::string& method, GVariant* parameters,
                            GDBusMethodInvocation* invocation) {
    // The root counts as known, as does any id in the entries.
    auto known = [this](int id) { return id == 0 || Find(id) != nullptr; };
    auto unknown_id = [invocation] {
        g_dbus_method_invocation_return_dbus_error(invocation, kInvalidArgs, "no such menu item");
    };

    if (method == "GetLayout") {
        gint32 parent = 0, depth = 0;
        GVariant* names = nullptr;
        // "@as" hands back a reference of our own to the names, released once they are copied out.
        g_variant_get(parameters, "(ii@as)", &parent, &depth, &names);
        const std::vector<std::string> wanted = Strings(names);
        g_variant_unref(names);
        if (!known(parent)) return unknown_id();
        g_dbus_method_invocation_return_value(
            invocation, g_variant_new("(u@(ia{sv}av))", kRevision, Node(parent, depth, wanted)));
    } else if (method == "GetGroupProperties") {
        GVariant* ids = nullptr;
        GVariant* names = nullptr;
        g_variant_get(parameters, "(@ai@as)", &ids, &names);
        const std::vector<std::string> wanted = Strings(names);
        std::vector<int> asked;
        GVariantIter iter;
        gint32 id;
        g_variant_iter_init(&iter, ids);
        while (g_variant_iter_next(&iter, "i", &id)) asked.push_back(id);
        g_variant_unref(ids);
        g_variant_unref(names);
        // An empty id list asks for every entry; the root is not among them.
        if (asked.empty()) {
            for (const TrayMenuEntry& entry : m_entries) asked.push_back(entry.id);
        }
        GVariantBuilder out;
        g_variant_builder_init(&out, G_VARIANT_TYPE("a(ia{sv})"));
        for (int one : asked) {
            // Unknown ids are left out of the reply rather than failing the call.
            if (known(one)) g_variant_builder_add(&out, "(i@a{sv})", one, Properties(one, wanted));
        }
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(ia{sv}))", &out));
    } else if (method == "GetProperty") {
        gint32 id = 0;
        const char* name = nullptr;
        g_variant_get(parameters, "(i&s)", &id, &name);
        if (!known(id)) return unknown_id();
        // Properties is asked for the one name, and its floating result is sunk so it can be
        // unreferenced here. The looked-up value is a reference of our own, released after "(v)"
        // has taken its own.
        GVariant* props = g_variant_ref_sink(Properties(id, {name}));
        GVariant* value = g_variant_lookup_value(props, name, nullptr);
        g_variant_unref(props);
        // A name the item does not have, such as label on the root, is an error.
        if (!value) {
            g_dbus_method_invocation_return_dbus_error(invocation, kInvalidArgs,
                                                       "no such property");
            return;
        }
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
        g_variant_unref(value);
    } else if (method == "Event") {
        gint32 id = 0;
        const char* event = nullptr;
        // The nullptrs skip the event data and the timestamp.
        g_variant_get(parameters, "(i&svu)", &id, &event, nullptr, nullptr);
        if (!known(id)) return unknown_id();
        // Only a "clicked" on an entry counts; any other event, or one on the root, is answered
        // and then ignored.
        const bool clicked = id != 0 && std::string(event) == "clicked";
        // The reply goes first, and the handler comes last: it may close the
        // program and this menu with it.
        std::function<void(int)> handler = m_onClicked;
        g_dbus_method_invocation_return_value(invocation, nullptr);
        if (clicked && handler) handler(id);
    } else if (method == "EventGroup") {
        GVariantIter* events = nullptr;
        g_variant_get(parameters, "(a(isvu))", &events);
        GVariantBuilder errors;
        g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
        std::vector<int> clicks;
        int count = 0, failed = 0;
        gint32 id;
        const char* event;
        // Each event is counted; unknown ids go into the error list, and clicks on entries are
        // gathered for after the reply.
        while (g_variant_iter_next(events, "(i&svu)", &id, &event, nullptr, nullptr)) {
            ++count;
            if (!known(id)) {
                ++failed;
                g_variant_builder_add(&errors, "i", id);
            } else if (id != 0 && std::string(event) == "clicked") {
                clicks.push_back(id);
            }
        }
        g_variant_iter_free(events);
        // Only a group whose every id is unknown fails as a whole; an empty group succeeds. With
        // three events of which one is unknown, the reply lists that id and the two others are
        // handled.
        if (count > 0 && failed == count) {
            // The builder was never ended, so it is cleared here instead.
            g_variant_builder_clear(&errors);
            return unknown_id();
        }
        std::function<void(int)> handler = m_onClicked;
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(ai)", &errors));
        // No member is read past this point.
        if (handler) {
            // The clicks run in the order the events came in.
            for (int click : clicks) handler(click);
        }
    } else if (method == "AboutToShow") {
        gint32 id = 0;
        g_variant_get(parameters, "(i)", &id);
        if (!known(id)) return unknown_id();
        // FALSE: the menu never changes, so the host need not fetch it again.
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
    } else if (method == "AboutToShowGroup") {
        GVariantIter* ids = nullptr;
        g_variant_get(parameters, "(ai)", &ids);
        GVariantBuilder errors;
        g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
        gint32 id;
        while (g_variant_iter_next(ids, "i", &id)) {
            if (!known(id)) g_variant_builder_add(&errors, "i", id);
        }
        g_variant_iter_free(ids);
        // The list of menus needing an update is always empty; unknown ids come back in the error
        // list.
        g_dbus_method_invocation_return_value(
            invocation,
            g_variant_new("(@aiai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0),
                          &errors));
    } else {
        // Any method the interface does not have gets UnknownMethod.
        g_dbus_method_invocation_return_dbus_error(
            invocation, "org.freedesktop.DBus.Error.UnknownMethod", "no such method");
    }
}

GVariant* DbusMenu::OnGetProperty(GDBusConnection*, const char*, const char*, const char*,
                                  const char* property, GError** error, gpointer) {
    const std::string name = property;
    // The dbusmenu protocol version this object reports.
    if (name == "Version") return g_variant_new_uint32(3);
    if (name == "TextDirection") return g_variant_new_string("ltr");
    if (name == "Status") return g_variant_new_string("normal");
    // An empty string array: the menu names no icon theme path.
    if (name == "IconThemePath") return g_variant_new_strv(nullptr, 0);
    // Any other property fails with UnknownProperty and no value.
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no such property");
    return nullptr;
}

}  // namespace zelvane
