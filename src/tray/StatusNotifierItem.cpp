/*
 * Publishes the program's tray icon as a StatusNotifierItem on the session bus. Once the bus
 * arrives, Start exports the item object and its menu, takes a bus name for this item and watches
 * for the watcher. Register runs only while the name is owned and the watcher is present; its
 * success leads to ReadHost, whose answer sets hosted. A generation counter is bumped on every
 * registration and every loss of name or watcher, so late answers to older calls are ignored.
 * Hosts' property reads and method calls are answered from Options and the attention flag.
 */
#include "tray/StatusNotifierItem.h"

#include <gio/gio.h>
#include <unistd.h>

#include "base/CallbackData.h"
#include "base/GObjectPtr.h"
#include "base/LifeToken.h"
#include "tray/DbusMenu.h"
#include "tray/SessionBus.h"

namespace zelvane {
namespace {

constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
// The watcher's bus name doubles as its interface name, in calls and in the signal match alike.
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";

// GDBus checks incoming calls against this description. OnGetProperty answers each property listed
// here, and the variant it returns for each must have the type given here.
constexpr const char* kIntrospection = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <method name="ContextMenu">
      <arg name="x" type="i" direction="in"/>
      <arg name="y" type="i" direction="in"/>
    </method>
    <method name="Activate">
      <arg name="x" type="i" direction="in"/>
      <arg name="y" type="i" direction="in"/>
    </method>
    <method name="SecondaryActivate">
      <arg name="x" type="i" direction="in"/>
      <arg name="y" type="i" direction="in"/>
    </method>
    <method name="Scroll">
      <arg name="delta" type="i" direction="in"/>
      <arg name="orientation" type="s" direction="in"/>
    </method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus">
      <arg name="status" type="s"/>
    </signal>
  </interface>
</node>)xml";

// Parsed on first use and kept for the process's life; register_object takes the interface info
// looked up from it.
GDBusInterfaceInfo* ItemInterfaceInfo() {
    static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    return g_dbus_node_info_lookup_interface(node, kItemInterface);
}

// Skips entries with no pixel data, and the builder's explicit type makes an empty list give an
// empty array rather than none. The pixel bytes are copied into the variant.
GVariant* Pixmaps(const std::vector<TrayPixmap>& pixmaps) {
    GVariantBuilder out;
    g_variant_builder_init(&out, G_VARIANT_TYPE("a(iiay)"));
    for (const TrayPixmap& p : pixmaps) {
        if (p.argb.empty()) continue;
        g_variant_builder_add(
            &out, "(ii@ay)", p.width, p.height,
            g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, p.argb.data(), p.argb.size(), 1));
    }
    return g_variant_builder_end(&out);
}

GVariant* NoPixmaps() {
    return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
}

// Only the destructor cancels, so here this means the item has gone.
bool Cancelled(const GError* error) {
    return error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

// Each item of the process needs a bus name of its own; the watcher drops the
// item when its name goes.
std::string NextBusName() {
    // Shared by every item in the process: with pid 4242, the second item made gets
    // org.kde.StatusNotifierItem-4242-2.
    static unsigned counter = 0;
    return "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" +
           std::to_string(++counter);
}

}  // namespace

struct StatusNotifierItem::Impl {
    explicit Impl(Options o)
        : options(std::move(o)), menu(options.menu, [this](int id) {
              std::function<void(int)> handler = options.on_menu_item;
              if (handler) handler(id);
          }) {}
    ~Impl();

    Options options;
    DbusMenu menu;
    GObjectPtr<GCancellable> cancellable = GObjectPtr<GCancellable>::Adopt(g_cancellable_new());
    GObjectPtr<GDBusConnection> bus;
    // Stays 0 until Start registers the object; SetNeedsAttention sends no signal while it is 0.
    guint itemRegistration = 0;
    guint ownId = 0;
    guint watchId = 0;
    // Register needs both flags, so whichever of name or watcher arrives second sends the
    // registration.
    bool nameOwned = false;
    bool watcherPresent = false;
    bool needsAttention = false;
    // Cleared when the item goes, for the bus request that may outlive it.
    LifeToken life;
    WatchedPtr<Impl> self() { return {this, life}; }
    // Tells a late answer to an older registration from the current one.
    unsigned generation = 0;
    std::string busName;
    // Starts unknown, so the first SetHosted always reports, even a false.
    Hosted hosted = Hosted::kUnknown;
    // The registration the watcher accepted, by its generation; 0 for none.
    unsigned registeredAt = 0;
    // The watcher's news of hosts coming and going.
    guint hostSignal = 0;

    // The raw pointer is read only after the cancellation check, and the destructor cancels every
    // call made with cancellable.
    struct RegisterCall {
        Impl* impl;
        unsigned generation;
    };

    void Start(GObjectPtr<GDBusConnection> connection);
    void Register();
    static void OnRegistered(GObject* source, GAsyncResult* result, gpointer data);
    // A watcher keeps items for hosts that draw them; one with no host draws
    // nothing, so the item counts as shown only while it says it has one.
    void ReadHost();
    static void OnHostRead(GObject* source, GAsyncResult* result, gpointer data);
    static void OnWatcherSignal(GDBusConnection*, const char*, const char*, const char*,
                                const char* signal, GVariant*, gpointer data);
    void SetHosted(bool yes);

    static void OnMethodCall(GDBusConnection*, const char*, const char*, const char*,
                             const char* method, GVariant* parameters,
                             GDBusMethodInvocation* invocation, gpointer self);
    static GVariant* OnGetProperty(GDBusConnection*, const char*, const char*, const char*,
                                   const char* property, GError** error, gpointer self);
};

StatusNotifierItem::StatusNotifierItem(Options options)
    : m_impl(std::make_unique<Impl>(std::move(options))) {
    // Without a session bus the item reports itself not hosted and does nothing more.
    GetSessionBus(m_impl->life.watch(), [impl = m_impl.get()](GObjectPtr<GDBusConnection> bus) {
        if (!bus) return impl->SetHosted(false);
        impl->Start(std::move(bus));
    });
}

StatusNotifierItem::~StatusNotifierItem() = default;

StatusNotifierItem::Impl::~Impl() {
    // Answers still on their way see the cancellation and leave this alone.
    life.End();
    g_cancellable_cancel(cancellable.get());
    // Each id stays 0 where Start did not get that far, so the bus is touched only where it was
    // set.
    if (hostSignal) g_dbus_connection_signal_unsubscribe(bus.get(), hostSignal);
    if (watchId) g_bus_unwatch_name(watchId);
    if (ownId) g_bus_unown_name(ownId);
    menu.Unexport();
    if (itemRegistration) g_dbus_connection_unregister_object(bus.get(), itemRegistration);
}

StatusNotifierItem::Hosted StatusNotifierItem::hosted() const {
    return m_impl->hosted;
}

void StatusNotifierItem::SetNeedsAttention(bool needs) {
    Impl& impl = *m_impl;
    if (impl.needsAttention == needs) return;
    impl.needsAttention = needs;
    // The flag is kept even before registration, so a later Status read returns it; the signal
    // goes out only on a change.
    if (!impl.itemRegistration) return;
    g_dbus_connection_emit_signal(impl.bus.get(), nullptr, kItemPath, kItemInterface, "NewStatus",
                                  g_variant_new("(s)", needs ? "NeedsAttention" : "Active"),
                                  nullptr);
}

const std::string& StatusNotifierItem::bus_name() const {
    return m_impl->busName;
}

void StatusNotifierItem::Impl::Start(GObjectPtr<GDBusConnection> connection) {
    bus = std::move(connection);
    // No set_property handler: every property in the description is read-only.
    static const GDBusInterfaceVTable vtable = {
        &Impl::OnMethodCall, &Impl::OnGetProperty, nullptr, {}};
    itemRegistration = g_dbus_connection_register_object(bus.get(), kItemPath, ItemInterfaceInfo(),
                                                         &vtable, this, nullptr, nullptr);
    // Taken paths mean another item of this process holds them.
    if (itemRegistration == 0 || !menu.Export(bus.get(), kMenuPath)) return SetHosted(false);

    busName = NextBusName();
    // With DO_NOT_QUEUE the name is either acquired or lost, never waited for behind another
    // owner.
    ownId = g_bus_own_name_on_connection(
        bus.get(), busName.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
        [](GDBusConnection*, const char*, gpointer self) {
            auto* impl = static_cast<Impl*>(self);
            impl->nameOwned = true;
            impl->Register();
        },
        [](GDBusConnection*, const char*, gpointer self) {
            auto* impl = static_cast<Impl*>(self);
            impl->nameOwned = false;
            // Any registration or host read still on its way now carries an older generation and
            // is dropped.
            ++impl->generation;
            impl->SetHosted(false);
        },
        this, nullptr);
    // The appeared callback also runs for a watcher already present, and runs again when a new
    // watcher replaces one that left, so the item registers anew.
    watchId = g_bus_watch_name_on_connection(
        bus.get(), kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
        [](GDBusConnection*, const char*, const char*, gpointer self) {
            auto* impl = static_cast<Impl*>(self);
            impl->watcherPresent = true;
            impl->Register();
        },
        [](GDBusConnection*, const char*, gpointer self) {
            auto* impl = static_cast<Impl*>(self);
            impl->watcherPresent = false;
            ++impl->generation;
            impl->SetHosted(false);
        },
        this, nullptr);
    // The callback may be on its way when the item goes: it finds it gone.
    hostSignal = g_dbus_connection_signal_subscribe(
        bus.get(), kWatcherName, kWatcherName, nullptr, kWatcherPath, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, &Impl::OnWatcherSignal,
        CallbackData<WatchedPtr<Impl>>::Give(self()), &CallbackData<WatchedPtr<Impl>>::Free);
}

void StatusNotifierItem::Impl::Register() {
    if (!nameOwned || !watcherPresent) return;
    // Each call takes a fresh generation. Generation 3 registers, the watcher leaves (4), comes
    // back and registers (5): the answer tagged 3 is dropped.
    void* call = CallbackData<RegisterCall>::Give(RegisterCall{this, ++generation});
    g_dbus_connection_call(bus.get(), kWatcherName, kWatcherPath, kWatcherName,
                           "RegisterStatusNotifierItem", g_variant_new("(s)", busName.c_str()),
                           nullptr, G_DBUS_CALL_FLAGS_NONE, -1, cancellable.get(),
                           &Impl::OnRegistered, call);
}

// A refusal means not hosted; an acceptance records its generation, which ties later host reads to
// it.
void StatusNotifierItem::Impl::OnRegistered(GObject* source, GAsyncResult* result, gpointer data) {
    const RegisterCall call = *CallbackData<RegisterCall>::Take(data);
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    const bool cancelled = Cancelled(error);
    if (reply) g_variant_unref(reply);
    if (error) g_error_free(error);
    // The cancelled test comes first, since after cancellation impl may already be freed.
    if (cancelled || call.generation != call.impl->generation) return;
    if (!reply) return call.impl->SetHosted(false);
    call.impl->registeredAt = call.generation;
    call.impl->ReadHost();
}

void StatusNotifierItem::Impl::ReadHost() {
    // registeredAt 5 with generation 6 means the name or watcher was lost since that registration,
    // so no read is made.
    if (registeredAt == 0 || registeredAt != generation) return;
    // Tagged with the registration's generation, so losing the name or watcher discards the
    // answer.
    void* call = CallbackData<RegisterCall>::Give(RegisterCall{this, generation});
    g_dbus_connection_call(bus.get(), kWatcherName, kWatcherPath, "org.freedesktop.DBus.Properties",
                           "Get",
                           g_variant_new("(ss)", kWatcherName, "IsStatusNotifierHostRegistered"),
                           G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable.get(),
                           &Impl::OnHostRead, call);
}

void StatusNotifierItem::Impl::OnHostRead(GObject* source, GAsyncResult* result, gpointer data) {
    const RegisterCall call = *CallbackData<RegisterCall>::Take(data);
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    const bool cancelled = Cancelled(error);
    // Reply and error are released on every path before the staleness check below.
    if (error) g_error_free(error);
    // A watcher that cannot say is taken at its word that someone shows
    // what it keeps, as before the property existed.
    bool shown = true;
    if (reply) {
        GVariant* value = nullptr;
        g_variant_get(reply, "(v)", &value);
        if (g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) {
            shown = g_variant_get_boolean(value);
        }
        g_variant_unref(value);
        g_variant_unref(reply);
    }
    // As in OnRegistered, cancellation is checked before impl is read.
    if (cancelled || call.generation != call.impl->generation) return;
    call.impl->SetHosted(shown);
}

void StatusNotifierItem::Impl::OnWatcherSignal(GDBusConnection*, const char*, const char*,
                                               const char*, const char* signal, GVariant*,
                                               gpointer data) {
    // The data is the watched pointer given at subscription and freed by GDBus on unsubscribe;
    // null here means the item has gone.
    Impl* impl = static_cast<WatchedPtr<Impl>*>(data)->get();
    if (!impl) return;
    const std::string name = signal;
    // One host going may leave others: the watcher's own word counts.
    if (name == "StatusNotifierHostRegistered" || name == "StatusNotifierHostUnregistered") {
        // ReadHost skips unless the current registration was accepted.
        impl->ReadHost();
    }
}

// Reports only changes: two failures in a row give one false. The handler is copied and called
// last, as it may destroy the item.
void StatusNotifierItem::Impl::SetHosted(bool yes) {
    const Hosted now = yes ? Hosted::kYes : Hosted::kNo;
    if (hosted == now) return;
    hosted = now;
    std::function<void(bool)> handler = options.on_hosted;
    if (handler) handler(yes);
}

void StatusNotifierItem::Impl::OnMethodCall(GDBusConnection*, const char*, const char*, const char*,
                                            const char* method, GVariant* parameters,
                                            GDBusMethodInvocation* invocation, gpointer self) {
    auto* impl = static_cast<Impl*>(self);
    const std::string name = method;
    // The reply goes first, and the handler comes last: it may close the
    // program and this item with it.
    if (name == "Activate") {
        // Copied before replying, as the handler may destroy the item and its options.
        std::function<void()> handler = impl->options.on_activate;
        g_dbus_method_invocation_return_value(invocation, nullptr);
        if (handler) handler();
    } else if (name == "ContextMenu") {
        gint32 x = 0, y = 0;
        // GDBus has already checked the arguments against the description, so the (ii) format
        // matches.
        g_variant_get(parameters, "(ii)", &x, &y);
        std::function<void(int, int)> handler = impl->options.on_context_menu;
        g_dbus_method_invocation_return_value(invocation, nullptr);
        if (handler) handler(x, y);
    } else {
        // A middle click and the wheel mean nothing to this icon.
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }
}

GVariant* StatusNotifierItem::Impl::OnGetProperty(GDBusConnection*, const char*, const char*,
                                                  const char*, const char* property, GError** error,
                                                  gpointer self) {
    // Each value is built fresh from options and needsAttention, so a read always gives their
    // present state.
    const Impl& impl = *static_cast<Impl*>(self);
    const Options& o = impl.options;
    const std::string name = property;
    if (name == "Category") return g_variant_new_string("ApplicationStatus");
    if (name == "Id") return g_variant_new_string(o.id.c_str());
    if (name == "Title") return g_variant_new_string(o.title.c_str());
    if (name == "Status") {
        return g_variant_new_string(impl.needsAttention ? "NeedsAttention" : "Active");
    }
    if (name == "WindowId") return g_variant_new_int32(0);
    if (name == "IconThemePath") return g_variant_new_string("");
    if (name == "Menu") return g_variant_new_object_path(kMenuPath);
    // Not a menu only: a left click activates, the menu is on the right.
    if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
    if (name == "IconName") return g_variant_new_string(o.icon_name.c_str());
    if (name == "IconPixmap") return Pixmaps(o.pixmaps);
    if (name == "OverlayIconName" || name == "AttentionIconName" || name == "AttentionMovieName") {
        return g_variant_new_string("");
    }
    if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap") return NoPixmaps();
    if (name == "ToolTip") {
        // The fields are icon name, icon pixmaps, title and text; only the title is filled, from
        // the tooltip option.
        return g_variant_new("(s@a(iiay)ss)", "", NoPixmaps(), o.tooltip.c_str(), "");
    }
    // Every property in the description is answered above, so only other names end here.
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no such property");
    return nullptr;
}

}  // namespace zelvane
