#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zelvane::testing {

// A desktop notification server of the test's own, on a connection of its own
// to the session bus: it records every notification it is asked to show, and
// clicks and closes them as a player would.
class TestNotifications {
public:
    struct Notice {
        uint32_t id = 0;
        std::string app_name;
        uint32_t replaces_id = 0;
        std::string app_icon;
        std::string summary;
        std::string body;
        std::vector<std::string> actions;
        // The "image-data" hint: width, height, rowstride, alpha, bits,
        // channels and the bytes; 0 wide when there was none.
        int image_width = 0;
        int image_height = 0;
        int image_rowstride = 0;
        bool image_alpha = false;
        int image_bits = 0;
        int image_channels = 0;
        std::string image_bytes;
    };

    TestNotifications();
    ~TestNotifications();
    TestNotifications(const TestNotifications&) = delete;
    TestNotifications& operator=(const TestNotifications&) = delete;

    // Takes the server's well-known name, and waits until the bus has given it.
    bool Start();

    const std::vector<Notice>& notices() const { return m_notices; }
    const std::vector<uint32_t>& closed() const { return m_closed; }
    // The name of every method called on the server, in order.
    const std::vector<std::string>& calls() const { return m_calls; }

    // What GetCapabilities answers: "actions" and "body" unless set here.
    void set_capabilities(std::vector<std::string> capabilities) {
        m_capabilities = std::move(capabilities);
    }
    // GetCapabilities answers with an error, as a broken server would.
    void set_capabilities_fail(bool fail) { m_capabilitiesFail = fail; }

    // The player clicks notification `id`: the server reports the action and,
    // as servers do, closes it. With `activation_token`, the server first
    // hands out that token for the click, as desktops that guard the focus do.
    void Invoke(uint32_t id, const std::string& action = "default",
                const std::string& activation_token = {});

private:
    static void OnMethodCall(GDBusConnection*, const char* sender, const char*, const char*,
                             const char* method, GVariant* parameters,
                             GDBusMethodInvocation* invocation, gpointer self);
    void Emit(const char* signal, GVariant* parameters);

    GDBusConnection* m_connection = nullptr;
    guint m_registration = 0;
    guint m_ownId = 0;
    bool m_owned = false;
    uint32_t m_next = 0;
    std::vector<Notice> m_notices;
    std::vector<uint32_t> m_closed;
    std::vector<std::string> m_calls;
    std::vector<std::string> m_capabilities{"actions", "body"};
    bool m_capabilitiesFail = false;
};

}  // namespace zelvane::testing
