/*
 * Holds the boss key through an X root-window grab and, where X11Hotkey reports the grab works
 * only while our windows have focus, through a desktop portal shortcut as well. Both paths end in
 * m_onPress: the grab passes the key's time and the portal passes its activation token. The
 * portal's on_ready answer decides which one holds the key: success drops the grab, and refusal
 * restores it from m_packed, the key in use as kept by Register and a successful Replace.
 */
#include "app/BossKeyGrab.h"

#include <optional>
#include <string>

#include "bosskey/HotkeyKeys.h"

// X11 last: its macros clash with the toolkit's names.
#include <X11/Xlib.h>

namespace zelvane {
namespace {

// The key as the desktop portal names it ("CTRL+F10").
std::string PortalTrigger(const PackedHotkey& key) {
    // The trigger is empty when the key code maps to no keysym or the keysym has no X name.
    const std::optional<uint32_t> keysym = VirtualKeyToKeysym(key.vk);
    const char* name = keysym ? XKeysymToString(*keysym) : nullptr;
    if (!name) return {};
    return PortalShortcut::Trigger((key.flags & kHotkeyControl) != 0, (key.flags & kHotkeyAlt) != 0,
                                   (key.flags & kHotkeyShift) != 0, name);
}

bool Grab(X11Hotkey& hotkey, int packed) {
    const PackedHotkey key = UnpackHotkey(packed);
    return hotkey.Register(HotkeyFlagsToModifiers(key.flags), key.vk);
}

}  // namespace

BossKeyGrab::BossKeyGrab(std::function<void(const WindowActivation&)> on_press,
                         std::function<void()> on_portal_changed)
    : m_onPress(std::move(on_press)),
      m_onPortalChanged(std::move(on_portal_changed)),
      m_hotkey([this](uint32_t time) {
          WindowActivation activation;
          activation.time = time;
          m_onPress(activation);
      }) {}

BossKeyGrab::~BossKeyGrab() {
    Release();
}

void BossKeyGrab::Register(int packed) {
    m_packed = packed;
    // Once the portal holds the key, a later Register takes no grab and only rebinds the portal.
    if (!m_portalReady) Grab(m_hotkey, packed);
    if (!X11Hotkey::OnlyWhileFocused()) return;
    const std::string trigger = PortalTrigger(UnpackHotkey(packed));
    if (m_portal) {
        m_portal->Rebind(trigger);
        return;
    }
    PortalShortcut::Options options;
    options.trigger = trigger;
    options.on_activated = [this](const std::string& token) {
        WindowActivation activation;
        activation.token = token;
        m_onPress(activation);
    };
    options.on_ready = [this](bool ok) {
        m_portalReady = ok;
        if (ok) {
            m_hotkey.Unregister();
        } else if (!m_hotkey.registered() && m_packed != -1) {
            Grab(m_hotkey, m_packed);
        }
        // A window the key hid may have just lost its way back.
        if (m_onPortalChanged) m_onPortalChanged();
    };
    m_portal = std::make_unique<PortalShortcut>(std::move(options));
}

bool BossKeyGrab::Replace(int packed) {
    m_hotkey.Unregister();
    const std::string trigger = PortalTrigger(UnpackHotkey(packed));
    if (m_portalReady && m_portal) {
        // The desktop holds the key: it is asked for the new one.
        m_portal->Rebind(trigger);
        m_packed = packed;
        return true;
    }
    // Without a ready portal the grab decides the result. A pending portal is still asked for the
    // new key and may take it over when it answers.
    const bool grabbed = Grab(m_hotkey, packed);
    if (grabbed) m_packed = packed;
    if (m_portal) m_portal->Rebind(trigger);
    return grabbed;
}

bool BossKeyGrab::portal_pending() const {
    if (!m_portal) return false;
    const PortalShortcut::State state = m_portal->state();
    return state == PortalShortcut::State::kChecking ||
           state == PortalShortcut::State::kRegistering;
}

void BossKeyGrab::Release() {
    m_hotkey.Unregister();
    m_portal.reset();
    // Clearing the flag makes a later Register grab the key again.
    m_portalReady = false;
}

}  // namespace zelvane
