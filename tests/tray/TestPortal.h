#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zelvane::testing {

// A desktop portal of the test's own, on a connection of its own to the session
// bus: org.freedesktop.portal.Desktop with the GlobalShortcuts interface (or,
// made without it, a portal that offers other interfaces only). It answers
// requests as the desktop's portal does, with a Response signal on the
// request's path, keeps the sessions until they are closed, and presses the
// shortcuts the test names. Everything answers from this thread's main loop.
class TestPortal {
public:
    explicit TestPortal(bool global_shortcuts = true);
    ~TestPortal();
    TestPortal(const TestPortal&) = delete;
    TestPortal& operator=(const TestPortal&) = delete;

    // Takes or gives up the portal's well-known name, and waits until the bus
    // has done so.
    bool Start();
    void Stop();

    // How the requests answer: 0 granted, 1 cancelled by the player, 2 ended
    // otherwise.
    struct Answers {
        uint32_t create = 0;
        uint32_t bind = 0;
        // A granted bind that lists none of the shortcuts, as when the player
        // assigned none.
        bool bind_none = false;
        // The answers wait for Release(), as while a dialog asks the player.
        bool hold = false;
    };
    Answers answers;
    // Sends the answers held back; a request closed in the meantime never answers.
    void Release();

    struct Bound {
        std::string session;
        std::string id;
        std::string description;
        std::string trigger;
    };
    int creates() const { return m_creates; }
    const std::vector<Bound>& binds() const { return m_binds; }
    // The sessions made and not closed, by path.
    std::vector<std::string> open_sessions() const;
    // Requests the client closed before they were answered.
    int closed_requests() const { return m_closedRequests; }
    // Requests made and not yet answered.
    size_t held() const { return m_held.size(); }

    // The player pressed a shortcut; `session` must be an object path.
    // A press of shortcut `id`, with the desktop's activation token where
    // one is given.
    void Activate(const std::string& session, const std::string& id,
                  const std::string& activation_token = {});
    // The desktop ends a session.
    void CloseSession(const std::string& session);
    // A signal to `destination` alone, sent after everything before it: once
    // it arrives there, so has all the portal sent earlier.
    void Fence(const std::string& destination);
    static constexpr const char* kFenceInterface = "org.zelvane.TestPortal";
    static constexpr const char* kFencePath = "/org/zelvane/TestPortal";

private:
    struct Held {
        std::string destination;
        uint32_t response;
        GVariant* results;
        guint registration;
    };

    static void OnMethodCall(GDBusConnection*, const char* sender, const char* path,
                             const char* interface, const char* method, GVariant* parameters,
                             GDBusMethodInvocation* invocation, gpointer self);
    static GVariant* OnGetProperty(GDBusConnection*, const char*, const char*, const char*,
                                   const char* property, GError** error, gpointer self);
    void Respond(const std::string& destination, const std::string& path, uint32_t response,
                 GVariant* results);
    void Answer(const std::string& destination, const std::string& path, uint32_t response,
                GVariant* results);

    GDBusConnection* m_connection = nullptr;
    guint m_registration = 0;
    guint m_ownId = 0;
    bool m_owned = false;
    int m_creates = 0;
    int m_closedRequests = 0;
    std::vector<Bound> m_binds;
    // Path to registration.
    std::map<std::string, guint> m_sessions;
    std::map<std::string, Held> m_held;
};

}  // namespace zelvane::testing
