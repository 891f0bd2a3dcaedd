#include "tray/PortalShortcut.h"

#include <gio/gio.h>

#include <cstdio>

#include "base/CallbackData.h"
#include "base/GObjectPtr.h"
#include "base/LifeToken.h"
#include "tray/SessionBus.h"

namespace zelvane {
namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kShortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";
constexpr const char* kSessionInterface = "org.freedesktop.portal.Session";

bool Cancelled(const GError* error) {
    return error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

// Answers and signals come back on the thread-default context of the moment a
// call or subscription is made; the handlers that make the next ones may run
// while another context is the thread's default.
class ContextScope {
public:
    explicit ContextScope(GMainContext* context) : m_context(context) {
        g_main_context_push_thread_default(m_context);
    }
    ~ContextScope() { g_main_context_pop_thread_default(m_context); }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

private:
    GMainContext* m_context;
};

// The portal names its requests and sessions after the caller's unique name:
// the leading ':' dropped, each '.' made '_'.
std::string SenderElement(GDBusConnection* bus) {
    const char* unique = g_dbus_connection_get_unique_name(bus);
    std::string out = unique ? unique : "";
    if (!out.empty() && out[0] == ':') out.erase(0, 1);
    for (char& c : out) {
        if (c == '.') c = '_';
    }
    return out;
}

// Tokens must be unique on the connection and hard to guess: another program
// that knew one could answer for the portal.
std::string NewToken(const char* kind) {
    static unsigned counter = 0;
    char token[64];
    std::snprintf(token, sizeof token, "zelvane_%s_%08x_%u", kind, g_random_int(), ++counter);
    return token;
}

// A call whose answer nobody waits for: ending a request or a session. Never
// starts the portal for it.
void CallAndForget(GDBusConnection* bus, const std::string& path, const char* interface,
                   const char* method) {
    g_dbus_connection_call(bus, kPortalName, path.c_str(), interface, method, nullptr, nullptr,
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr, nullptr);
}

}  // namespace

struct PortalShortcut::Impl {
    enum class Step { kNone, kCreating, kBinding, kBound };

    explicit Impl(Options o) : options(std::move(o)) {}
    ~Impl();

    Options options;
    GMainContext* context = g_main_context_ref_thread_default();
    GObjectPtr<GCancellable> cancellable = GObjectPtr<GCancellable>::Adopt(g_cancellable_new());
    GObjectPtr<GDBusConnection> bus;
    // Cleared when the object goes, for the bus answers that may outlive it.
    LifeToken life;
    WatchedPtr<Impl> self() { return {this, life}; }
    State state = State::kChecking;
    std::string triggerDescription;
    guint activatedSub = 0;
    guint nameWatch = 0;
    bool portalLeft = false;

    // The registration under way or holding. Each has a generation of its
    // own, which tells late answers to an abandoned one from the current.
    unsigned generation = 0;
    Step step = Step::kNone;
    std::string requestPath;
    guint responseSub = 0;
    std::string sessionPath;
    guint closedSub = 0;

    struct Call {
        WatchedPtr<Impl> token;
        unsigned generation;
        // The request handle the call was made under.
        std::string requestPath;
    };
    // The object the call's answer is for, or null where the object or its
    // registration has gone.
    static Impl* Claim(const Call& call, GError* error);

    void CheckPortal();
    static void OnVersion(GObject* source, GAsyncResult* result, gpointer data);
    void Watch();
    void Start();
    void Bind();
    void ListenForResponse(const std::string& path);
    void StopListening();
    void CloseAttempt();
    void Fail();
    void Report(bool ok);

    static void OnRequestMade(GObject* source, GAsyncResult* result, gpointer data);
    static void OnResponse(GDBusConnection*, const char*, const char*, const char*, const char*,
                           GVariant* parameters, gpointer self);
    void OnCreated(guint32 response, GVariant* results);
    void OnBound(guint32 response, GVariant* results);
    static void OnSessionClosed(GDBusConnection*, const char*, const char*, const char*,
                                const char*, GVariant*, gpointer self);
    static void OnActivated(GDBusConnection*, const char*, const char*, const char*, const char*,
                            GVariant* parameters, gpointer self);
};

PortalShortcut::PortalShortcut(Options options)
    : m_impl(std::make_unique<Impl>(std::move(options))) {
    GetSessionBus(m_impl->life.watch(), [impl = m_impl.get()](GObjectPtr<GDBusConnection> bus) {
        if (!bus) {
            impl->state = State::kUnavailable;
            return impl->Report(false);
        }
        impl->bus = std::move(bus);
        impl->CheckPortal();
    });
}

PortalShortcut::~PortalShortcut() = default;

PortalShortcut::Impl::~Impl() {
    life.End();
    g_cancellable_cancel(cancellable.get());
    if (bus) {
        // The desktop drops the shortcut with the session, and a dialog still
        // asking the player with the request.
        const bool closing = responseSub || !sessionPath.empty();
        CloseAttempt();
        if (activatedSub) g_dbus_connection_signal_unsubscribe(bus.get(), activatedSub);
        // Where ours is the last hold on the connection, dropping it drops the
        // messages not yet written. Writing them to the socket does not wait
        // on the portal.
        if (closing) g_dbus_connection_flush_sync(bus.get(), nullptr, nullptr);
    }
    if (nameWatch) g_bus_unwatch_name(nameWatch);
    g_main_context_unref(context);
}

PortalShortcut::State PortalShortcut::state() const {
    return m_impl->state;
}

const std::string& PortalShortcut::trigger_description() const {
    return m_impl->triggerDescription;
}

void PortalShortcut::Rebind(const std::string& trigger) {
    Impl& impl = *m_impl;
    const bool same = trigger == impl.options.trigger;
    impl.options.trigger = trigger;
    switch (impl.state) {
        // The registration, when it starts, takes the latest trigger.
        case State::kChecking:
        case State::kUnavailable: return;
        case State::kRegistering:
        case State::kReady:
            if (same) return;
            break;
        case State::kFailed: break;
    }
    impl.CloseAttempt();
    impl.Start();
}

std::string PortalShortcut::Trigger(bool ctrl, bool alt, bool shift, std::string_view keysym_name) {
    if (keysym_name.empty()) return "";
    std::string out;
    if (ctrl) out += "CTRL+";
    if (alt) out += "ALT+";
    if (shift) out += "SHIFT+";
    out += keysym_name;
    return out;
}

PortalShortcut::Impl* PortalShortcut::Impl::Claim(const Call& call, GError* error) {
    Impl* impl = call.token.get();
    const bool current = impl && !Cancelled(error) && call.generation == impl->generation;
    return current ? impl : nullptr;
}

void PortalShortcut::Impl::CheckPortal() {
    ContextScope scope(context);
    // May start the portal, as the desktop starts it on first use.
    g_dbus_connection_call(bus.get(), kPortalName, kPortalPath, "org.freedesktop.DBus.Properties",
                           "Get", g_variant_new("(ss)", kShortcutsInterface, "version"),
                           G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable.get(),
                           &Impl::OnVersion,
                           CallbackData<Call>::Give(Call{self(), generation, {}}));
}

void PortalShortcut::Impl::OnVersion(GObject* source, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    Impl* impl = Claim(*CallbackData<Call>::Take(data), error);
    if (reply) g_variant_unref(reply);
    if (error) g_error_free(error);
    if (!impl) return;
    // No portal, or one without global shortcuts.
    if (!reply) {
        impl->state = State::kUnavailable;
        return impl->Report(false);
    }
    impl->Watch();
    impl->Start();
}

void PortalShortcut::Impl::Watch() {
    ContextScope scope(context);
    activatedSub = g_dbus_connection_signal_subscribe(
        bus.get(), kPortalName, kShortcutsInterface, "Activated", kPortalPath, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, &Impl::OnActivated, this, nullptr);
    // Sessions end with the portal; one that comes back is asked again.
    nameWatch = g_bus_watch_name_on_connection(
        bus.get(), kPortalName, G_BUS_NAME_WATCHER_FLAGS_NONE,
        [](GDBusConnection*, const char*, const char*, gpointer data) {
            auto* impl = static_cast<Impl*>(data);
            if (!impl->portalLeft) return;
            impl->portalLeft = false;
            if (impl->state == State::kFailed) impl->Start();
        },
        [](GDBusConnection*, const char*, gpointer data) {
            auto* impl = static_cast<Impl*>(data);
            if (impl->portalLeft) return;
            impl->portalLeft = true;
            if (impl->state != State::kRegistering && impl->state != State::kReady) return;
            // Nothing is left on the portal's side to close.
            impl->sessionPath.clear();
            impl->Fail();
        },
        this, nullptr);
}

void PortalShortcut::Impl::Start() {
    ContextScope scope(context);
    ++generation;
    state = State::kRegistering;
    triggerDescription.clear();
    const std::string sender = SenderElement(bus.get());
    const std::string handleToken = NewToken("create");
    const std::string sessionToken = NewToken("session");
    step = Step::kCreating;
    // Known before the call, so that the session can be closed even when the
    // object goes before the portal answers.
    sessionPath = std::string(kPortalPath) + "/session/" + sender + "/" + sessionToken;
    // The portal may answer before the call returns: the request's path is
    // known from the token, and the answer is listened for first.
    ListenForResponse(std::string(kPortalPath) + "/request/" + sender + "/" + handleToken);

    GVariantBuilder sessionOptions;
    g_variant_builder_init(&sessionOptions, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&sessionOptions, "{sv}", "handle_token",
                          g_variant_new_string(handleToken.c_str()));
    g_variant_builder_add(&sessionOptions, "{sv}", "session_handle_token",
                          g_variant_new_string(sessionToken.c_str()));
    g_dbus_connection_call(bus.get(), kPortalName, kPortalPath, kShortcutsInterface,
                           "CreateSession", g_variant_new("(a{sv})", &sessionOptions),
                           G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable.get(),
                           &Impl::OnRequestMade,
                           CallbackData<Call>::Give(Call{self(), generation, requestPath}));
}

void PortalShortcut::Impl::Bind() {
    ContextScope scope(context);
    step = Step::kBinding;
    const std::string handleToken = NewToken("bind");
    ListenForResponse(std::string(kPortalPath) + "/request/" + SenderElement(bus.get()) + "/" +
                      handleToken);

    GVariantBuilder shortcut;
    g_variant_builder_init(&shortcut, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&shortcut, "{sv}", "description",
                          g_variant_new_string(options.description.c_str()));
    if (!options.trigger.empty()) {
        g_variant_builder_add(&shortcut, "{sv}", "preferred_trigger",
                              g_variant_new_string(options.trigger.c_str()));
    }
    GVariantBuilder shortcuts;
    g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
    g_variant_builder_add(&shortcuts, "(sa{sv})", kShortcutId, &shortcut);
    GVariantBuilder callOptions;
    g_variant_builder_init(&callOptions, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&callOptions, "{sv}", "handle_token",
                          g_variant_new_string(handleToken.c_str()));
    // No parent window: ours is an X11 one the compositor may not know.
    g_dbus_connection_call(
        bus.get(), kPortalName, kPortalPath, kShortcutsInterface, "BindShortcuts",
        g_variant_new("(oa(sa{sv})sa{sv})", sessionPath.c_str(), &shortcuts, "", &callOptions),
        G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable.get(), &Impl::OnRequestMade,
        CallbackData<Call>::Give(Call{self(), generation, requestPath}));
}

void PortalShortcut::Impl::ListenForResponse(const std::string& path) {
    StopListening();
    requestPath = path;
    responseSub = g_dbus_connection_signal_subscribe(
        bus.get(), kPortalName, kRequestInterface, "Response", requestPath.c_str(), nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, &Impl::OnResponse, this, nullptr);
}

void PortalShortcut::Impl::StopListening() {
    if (responseSub) g_dbus_connection_signal_unsubscribe(bus.get(), responseSub);
    responseSub = 0;
    requestPath.clear();
}

void PortalShortcut::Impl::CloseAttempt() {
    // A request still open may be a dialog in front of the player.
    if (responseSub) CallAndForget(bus.get(), requestPath, kRequestInterface, "Close");
    StopListening();
    if (closedSub) g_dbus_connection_signal_unsubscribe(bus.get(), closedSub);
    closedSub = 0;
    if (!sessionPath.empty()) CallAndForget(bus.get(), sessionPath, kSessionInterface, "Close");
    sessionPath.clear();
    step = Step::kNone;
    triggerDescription.clear();
    ++generation;
}

void PortalShortcut::Impl::Fail() {
    CloseAttempt();
    state = State::kFailed;
    Report(false);
}

void PortalShortcut::Impl::Report(bool ok) {
    // Last: the handler may destroy the object.
    std::function<void(bool)> handler = options.on_ready;
    if (handler) handler(ok);
}

void PortalShortcut::Impl::OnRequestMade(GObject* source, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<Call> call = CallbackData<Call>::Take(data);
    const std::string callPath = call->requestPath;
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    Impl* impl = Claim(*call, error);
    if (error) g_error_free(error);
    std::string handle;
    if (reply) {
        const char* path = nullptr;
        g_variant_get(reply, "(&o)", &path);
        handle = path;
        g_variant_unref(reply);
    }
    if (!impl) return;
    if (handle.empty()) return impl->Fail();
    // Portals older than the handle tokens choose the path themselves; the
    // answer then comes there. One that already came moved the step on.
    if (impl->requestPath == callPath && handle != callPath) impl->ListenForResponse(handle);
}

void PortalShortcut::Impl::OnResponse(GDBusConnection*, const char*, const char*, const char*,
                                      const char*, GVariant* parameters, gpointer self) {
    auto* impl = static_cast<Impl*>(self);
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) return;
    guint32 response = 0;
    GVariant* results = nullptr;
    g_variant_get(parameters, "(u@a{sv})", &response, &results);
    // A request answers once.
    impl->StopListening();
    if (impl->step == Step::kCreating) {
        impl->OnCreated(response, results);
    } else if (impl->step == Step::kBinding) {
        impl->OnBound(response, results);
    }
    // The object may be gone here.
    g_variant_unref(results);
}

void PortalShortcut::Impl::OnCreated(guint32 response, GVariant* results) {
    if (response != 0) {
        // No session was made.
        sessionPath.clear();
        return Fail();
    }
    // A string, though it names an object.
    const char* session = nullptr;
    if (g_variant_lookup(results, "session_handle", "&s", &session) ||
        g_variant_lookup(results, "session_handle", "&o", &session)) {
        if (g_variant_is_object_path(session)) sessionPath = session;
    }
    ContextScope scope(context);
    closedSub = g_dbus_connection_signal_subscribe(
        bus.get(), kPortalName, kSessionInterface, "Closed", sessionPath.c_str(), nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, &Impl::OnSessionClosed, this, nullptr);
    Bind();
}

void PortalShortcut::Impl::OnBound(guint32 response, GVariant* results) {
    if (response != 0) return Fail();
    // The shortcuts the player accepted; ours must be among them.
    GVariant* bound = g_variant_lookup_value(results, "shortcuts", G_VARIANT_TYPE("a(sa{sv})"));
    bool found = false;
    std::string description;
    if (bound) {
        GVariantIter iter;
        g_variant_iter_init(&iter, bound);
        const char* id = nullptr;
        GVariant* properties = nullptr;
        while (g_variant_iter_next(&iter, "(&s@a{sv})", &id, &properties)) {
            if (!found && g_strcmp0(id, kShortcutId) == 0) {
                found = true;
                const char* text = nullptr;
                if (g_variant_lookup(properties, "trigger_description", "&s", &text)) {
                    description = text;
                }
            }
            g_variant_unref(properties);
        }
        g_variant_unref(bound);
    }
    if (!found) return Fail();
    step = Step::kBound;
    state = State::kReady;
    triggerDescription = description;
    Report(true);
}

void PortalShortcut::Impl::OnSessionClosed(GDBusConnection*, const char*, const char*, const char*,
                                           const char*, GVariant*, gpointer self) {
    auto* impl = static_cast<Impl*>(self);
    // The desktop ended it: there is nothing left to close.
    impl->sessionPath.clear();
    impl->Fail();
}

void PortalShortcut::Impl::OnActivated(GDBusConnection*, const char*, const char*, const char*,
                                       const char*, GVariant* parameters, gpointer self) {
    auto* impl = static_cast<Impl*>(self);
    if (impl->step != Step::kBound) return;
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(osta{sv})"))) return;
    const char* session = nullptr;
    const char* id = nullptr;
    GVariant* options = nullptr;
    g_variant_get(parameters, "(&o&st@a{sv})", &session, &id, nullptr, &options);
    // The press's own time is the desktop's clock, not the display's: of no
    // use to a window of the display. A token is.
    std::string token;
    const char* given = nullptr;
    if (g_variant_lookup(options, "activation_token", "&s", &given)) token = given;
    g_variant_unref(options);
    if (impl->sessionPath != session || g_strcmp0(id, kShortcutId) != 0) return;
    std::function<void(const std::string&)> handler = impl->options.on_activated;
    if (handler) handler(token);
}

}  // namespace zelvane
