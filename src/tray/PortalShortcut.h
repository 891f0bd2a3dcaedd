#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace zelvane {

// The boss key as a global shortcut of the desktop portal
// (org.freedesktop.portal.GlobalShortcuts). Under a Wayland compositor the
// client's X11 key grab only sees keys while one of its own windows has focus;
// a shortcut the desktop holds reaches it wherever the focus is.
//
// Everything happens asynchronously on the GLib main context that was the
// thread's default when the object was made; every handler runs from that
// context and may destroy the object. Nothing here waits on the bus.
class PortalShortcut {
public:
    struct Options {
        // The preferred trigger as the desktop's shortcut settings write
        // keys, e.g. "CTRL+F10" (see Trigger()); empty leaves the choice to
        // the desktop. The desktop may assign another.
        std::string trigger;
        // What the desktop shows the player beside the shortcut.
        std::string description = "老板键";
        // The shortcut was pressed. `activation_token`: the token the desktop
        // hands out with the press, for a window shown for it to take the
        // focus; empty where the desktop gives none.
        std::function<void(const std::string& activation_token)> on_activated;
        // The outcome of each registration: true once the desktop holds the
        // shortcut; false where there is no portal, no session bus or no
        // GlobalShortcuts, where the desktop refused or the player declined,
        // and when a working registration is lost (the desktop closed the
        // session, the portal left the bus). Until true, the owner keeps a
        // key of its own.
        std::function<void(bool ok)> on_ready;
    };

    enum class State {
        kChecking,     // finding the session bus and the portal
        kRegistering,  // the session is being made and the shortcut bound
        kReady,        // the desktop holds the shortcut
        kFailed,       // refused, declined or lost; Rebind() tries again
        kUnavailable,  // no portal with global shortcuts: final
    };

    explicit PortalShortcut(Options options);
    // Closes the session: the desktop drops the shortcut.
    ~PortalShortcut();
    PortalShortcut(const PortalShortcut&) = delete;
    PortalShortcut& operator=(const PortalShortcut&) = delete;

    // Registers again with a new preferred trigger, in a new session (the
    // portal binds a session's shortcuts only once); on_ready reports the
    // outcome. After a failure the same trigger asks again. Where the
    // registration holds or is under way with the same trigger, and where the
    // portal is unavailable, nothing happens; while the portal is still being
    // looked for, the trigger is kept for the registration to come.
    void Rebind(const std::string& trigger);

    State state() const;
    // How the desktop says the shortcut is pressed, e.g. "Ctrl+F10"; empty
    // until ready, or where the desktop says nothing.
    const std::string& trigger_description() const;

    // A trigger as the desktop's shortcut settings write keys, from the modifiers and
    // an X keysym name ("F10", "a"), e.g. "CTRL+ALT+F10"; empty for no key.
    static std::string Trigger(bool ctrl, bool alt, bool shift, std::string_view keysym_name);

    static constexpr const char* kShortcutId = "boss-key";

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace zelvane
