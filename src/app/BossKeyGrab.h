#pragma once

#include <functional>
#include <memory>

#include "app/WindowActivation.h"
#include "bosskey/X11Hotkey.h"
#include "tray/PortalShortcut.h"

namespace zelvane {

// The boss key as the desktop lets the client have it: a grab on the X root
// window, and where the display gives that grab only the keys pressed in our
// own windows (XWayland), the desktop portal's global shortcut as well. Once
// the portal holds the key the grab is let go, so one press is never taken
// twice; a portal that refuses leaves the grab in place.
class BossKeyGrab {
public:
    // `on_press` hears what the press gives a window it shows: the key's
    // time, or the desktop's activation token where the portal hands one.
    // `on_portal_changed` runs whenever portal_ready() may have changed.
    explicit BossKeyGrab(std::function<void(const WindowActivation&)> on_press,
                         std::function<void()> on_portal_changed = {});
    ~BossKeyGrab();
    BossKeyGrab(const BossKeyGrab&) = delete;
    BossKeyGrab& operator=(const BossKeyGrab&) = delete;

    // Takes the key, packed as static.ini keeps it.
    void Register(int packed);
    // Lets the old key go and takes the new one; false when it cannot be
    // grabbed (no boss key is active then).
    bool Replace(int packed);
    // Lets the key go for good.
    void Release();
    // The desktop's portal holds the key.
    bool portal_ready() const { return m_portalReady; }
    // The portal is asked for the key and has not answered yet: it may still
    // take it.
    bool portal_pending() const;

private:
    std::function<void(const WindowActivation&)> m_onPress;
    std::function<void()> m_onPortalChanged;
    X11Hotkey m_hotkey;
    std::unique_ptr<PortalShortcut> m_portal;
    bool m_portalReady = false;
    // The key in use, for the grab to fall back on.
    int m_packed = -1;
};

}  // namespace zelvane
