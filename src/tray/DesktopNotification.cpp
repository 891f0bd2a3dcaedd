#include "tray/DesktopNotification.h"

#include <gio/gio.h>

#include <optional>
#include <utility>

#include "base/CallbackData.h"
#include "base/GObjectPtr.h"
#include "base/LifeToken.h"
#include "tray/NotificationText.h"
#include "tray/SessionBus.h"

namespace zelvane {
namespace {

constexpr const char* kServer = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
constexpr const char* kDefaultAction = "default";

}  // namespace

struct DesktopNotification::Impl {
    explicit Impl(Options o) : options(std::move(o)) {}
    ~Impl();

    Options options;
    GObjectPtr<GCancellable> cancellable = GObjectPtr<GCancellable>::Adopt(g_cancellable_new());
    GObjectPtr<GDBusConnection> bus;
    bool busAsked = false;
    // There is no session bus to be had.
    bool busGone = false;
    guint actionSubscription = 0;
    guint closedSubscription = 0;
    guint tokenSubscription = 0;
    uint32_t id = 0;
    // The activation token the server sent ahead of an action on ours.
    std::string activationToken;
    int calls = 0;
    // Tells the answer to the latest Notify from older ones, and from a
    // Withdraw that came after it was sent.
    unsigned generation = 0;
    // What the server takes, asked of it once on this connection before the
    // first notification goes out. Until it has said, the body counts as
    // markup: escaped text shows as entities at worst, never as markup.
    bool capsKnown = false;
    bool capsAsked = false;
    bool bodyMarkup = true;
    // What waits for the bus, or for the server's capabilities.
    std::optional<std::pair<std::string, std::string>> pending;
    // Cleared when the object goes, for the bus requests that may outlive it.
    LifeToken life;
    WatchedPtr<Impl> self() { return {this, life}; }

    struct Call {
        WatchedPtr<Impl> self;
        unsigned generation;
    };

    void Start(GObjectPtr<GDBusConnection> connection);
    void AskCapabilities();
    static void OnCapabilities(GObject* source, GAsyncResult* result, gpointer data);
    void Send(const std::string& summary, const std::string& body);
    static void OnNotified(GObject* source, GAsyncResult* result, gpointer data);
    void CloseId(uint32_t which);
    // A text shown while the last one was still on its way.
    std::optional<std::pair<std::string, std::string>> followUp;
    bool closeSent = false;
    static void OnSignal(GDBusConnection*, const char*, const char*, const char*,
                         const char* signal, GVariant* parameters, gpointer self);
};

DesktopNotification::DesktopNotification(Options options)
    : m_impl(std::make_unique<Impl>(std::move(options))) {}

DesktopNotification::~DesktopNotification() {
    Withdraw();
}

DesktopNotification::Impl::~Impl() {
    life.End();
    g_cancellable_cancel(cancellable.get());
    if (actionSubscription) g_dbus_connection_signal_unsubscribe(bus.get(), actionSubscription);
    if (closedSubscription) g_dbus_connection_signal_unsubscribe(bus.get(), closedSubscription);
    if (tokenSubscription) g_dbus_connection_signal_unsubscribe(bus.get(), tokenSubscription);
    // Where ours is the last hold on the connection, dropping it drops a close
    // not yet written. Writing it to the socket does not wait on the server.
    if (bus && closeSent) g_dbus_connection_flush_sync(bus.get(), nullptr, nullptr);
}

uint32_t DesktopNotification::shown_id() const {
    return m_impl->id;
}

bool DesktopNotification::waiting() const {
    return m_impl->calls > 0 || (m_impl->pending && m_impl->busAsked && !m_impl->busGone);
}

std::string DesktopNotification::RgbaBytes(const TrayPixmap& icon) {
    std::string out;
    if (icon.width <= 0 || icon.height <= 0 ||
        icon.argb.size() !=
            static_cast<size_t>(icon.width) * static_cast<size_t>(icon.height) * 4) {
        return out;
    }
    out.resize(icon.argb.size());
    for (size_t i = 0; i + 3 < icon.argb.size(); i += 4) {
        out[i] = static_cast<char>(icon.argb[i + 1]);
        out[i + 1] = static_cast<char>(icon.argb[i + 2]);
        out[i + 2] = static_cast<char>(icon.argb[i + 3]);
        out[i + 3] = static_cast<char>(icon.argb[i]);
    }
    return out;
}

void DesktopNotification::Show(const std::string& summary, const std::string& body) {
    Impl& impl = *m_impl;
    if (impl.bus && impl.capsKnown) return impl.Send(summary, body);
    if (impl.busGone) return;
    impl.pending.emplace(summary, body);
    if (impl.bus) return impl.AskCapabilities();
    if (impl.busAsked) return;
    impl.busAsked = true;
    GetSessionBus(impl.life.watch(), [&impl](GObjectPtr<GDBusConnection> connection) {
        // No session bus: no notifications, ever, for this object.
        if (!connection) {
            impl.busGone = true;
            impl.pending.reset();
            return;
        }
        impl.Start(std::move(connection));
    });
}

void DesktopNotification::Withdraw() {
    Impl& impl = *m_impl;
    impl.pending.reset();
    impl.followUp.reset();
    ++impl.generation;
    if (impl.id) impl.CloseId(impl.id);
    impl.id = 0;
}

void DesktopNotification::Impl::Start(GObjectPtr<GDBusConnection> connection) {
    bus = std::move(connection);
    actionSubscription = g_dbus_connection_signal_subscribe(
        bus.get(), kServer, kInterface, "ActionInvoked", kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        &Impl::OnSignal, this, nullptr);
    closedSubscription = g_dbus_connection_signal_subscribe(
        bus.get(), kServer, kInterface, "NotificationClosed", kPath, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, &Impl::OnSignal, this, nullptr);
    // Desktops that guard the focus hand the click's token out just before
    // the action.
    tokenSubscription = g_dbus_connection_signal_subscribe(
        bus.get(), kServer, kInterface, "ActivationToken", kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        &Impl::OnSignal, this, nullptr);
    AskCapabilities();
}

void DesktopNotification::Impl::AskCapabilities() {
    if (capsAsked) return;
    capsAsked = true;
    g_dbus_connection_call(bus.get(), kServer, kPath, kInterface, "GetCapabilities", nullptr,
                           G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, -1,
                           cancellable.get(), &Impl::OnCapabilities,
                           CallbackData<WatchedPtr<Impl>>::Give(self()));
}

void DesktopNotification::Impl::OnCapabilities(GObject* source, GAsyncResult* result,
                                               gpointer data) {
    Impl* impl = CallbackData<WatchedPtr<Impl>>::Take(data)->get();
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    bool markup = false;
    if (reply) {
        const gchar** caps = nullptr;
        g_variant_get(reply, "(^a&s)", &caps);
        for (const gchar** c = caps; c && *c; ++c) {
            markup = markup || std::string(*c) == "body-markup";
        }
        g_free(caps);
        g_variant_unref(reply);
    }
    if (error) g_error_free(error);
    if (!impl) return;
    impl->capsAsked = false;
    // No answer, most likely no server yet: the text still goes, escaped,
    // and the next one asks again.
    if (reply) {
        impl->capsKnown = true;
        impl->bodyMarkup = markup;
    }
    if (!impl->pending) return;
    auto [summary, body] = std::move(*impl->pending);
    impl->pending.reset();
    impl->Send(summary, body);
}

void DesktopNotification::Impl::Send(const std::string& summary, const std::string& body) {
    // The one still on its way has no id to replace yet: this text follows it
    // once the server has answered, so there is never a second notification.
    if (calls > 0 && id == 0) {
        followUp.emplace(summary, body);
        return;
    }
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    g_variant_builder_add(&actions, "s", kDefaultAction);
    g_variant_builder_add(&actions, "s", "打开");
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    // The program's own picture, where the icon theme does not have it: a
    // server prefers the hint to the name, so it goes only without one.
    const std::string rgba = options.icon_name.empty() ? RgbaBytes(options.icon) : std::string();
    if (!rgba.empty()) {
        GVariant* pixels =
            g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, rgba.data(), rgba.size(), 1);
        g_variant_builder_add(&hints, "{sv}", "image-data",
                              g_variant_new("(iiibii@ay)", options.icon.width, options.icon.height,
                                            options.icon.width * 4, TRUE, 8, 4, pixels));
    }
    // A message from a person: it stays until the player has seen it.
    g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(1));
    // The text is a stranger's: an agent's name from a web page.
    const NotificationText text = CleanNotificationText(summary, body, bodyMarkup);
    // A new message takes the place of ours still on screen: one at a time.
    const uint32_t replaces = id;
    void* call = CallbackData<Call>::Give(Call{self(), ++generation});
    ++calls;
    g_dbus_connection_call(bus.get(), kServer, kPath, kInterface, "Notify",
                           g_variant_new("(susssasa{sv}i)", options.app_name.c_str(), replaces,
                                         options.icon_name.c_str(), text.summary.c_str(),
                                         text.body.c_str(), &actions, &hints, -1),
                           G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, -1,
                           cancellable.get(), &Impl::OnNotified, call);
}

void DesktopNotification::Impl::OnNotified(GObject* source, GAsyncResult* result, gpointer data) {
    Call call = std::move(*CallbackData<Call>::Take(data));
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    Impl* impl = call.self.get();
    uint32_t shown = 0;
    if (reply) {
        g_variant_get(reply, "(u)", &shown);
        g_variant_unref(reply);
    }
    // No server, or it failed: the player simply gets no notification.
    if (error) g_error_free(error);
    if (!impl) return;
    --impl->calls;
    if (call.generation != impl->generation) {
        // Withdrawn while the server put it up.
        if (shown != 0 && shown != impl->id) impl->CloseId(shown);
        return;
    }
    if (shown != 0 && shown != impl->id) {
        impl->id = shown;
        impl->activationToken.clear();
    }
    if (impl->followUp && impl->calls == 0) {
        const auto [summary, body] = std::move(*impl->followUp);
        impl->followUp.reset();
        impl->Send(summary, body);
    }
}

void DesktopNotification::Impl::CloseId(uint32_t which) {
    if (!bus) return;
    closeSent = true;
    // Nobody waits for the answer; the connection outlives the call.
    g_dbus_connection_call(bus.get(), kServer, kPath, kInterface, "CloseNotification",
                           g_variant_new("(u)", which), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
                           -1, nullptr, nullptr, nullptr);
}

void DesktopNotification::Impl::OnSignal(GDBusConnection*, const char*, const char*, const char*,
                                         const char* signal, GVariant* parameters, gpointer self) {
    auto* impl = static_cast<Impl*>(self);
    const std::string name = signal;
    if (name == "NotificationClosed" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
        uint32_t which = 0, reason = 0;
        g_variant_get(parameters, "(uu)", &which, &reason);
        if (which != 0 && which == impl->id) {
            impl->id = 0;
            impl->activationToken.clear();
        }
        return;
    }
    if (name == "ActivationToken" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
        uint32_t which = 0;
        const char* token = nullptr;
        g_variant_get(parameters, "(u&s)", &which, &token);
        if (which != 0 && which == impl->id) impl->activationToken = token;
        return;
    }
    if (name != "ActionInvoked" || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
        return;
    }
    uint32_t which = 0;
    const char* action = nullptr;
    g_variant_get(parameters, "(u&s)", &which, &action);
    if (which == 0 || which != impl->id || std::string(action) != kDefaultAction) return;
    // A token is good for one activation.
    const std::string token = std::exchange(impl->activationToken, {});
    // Last: the handler may end this object.
    std::function<void(const std::string&)> handler = impl->options.on_default;
    if (handler) handler(token);
}

}  // namespace zelvane
