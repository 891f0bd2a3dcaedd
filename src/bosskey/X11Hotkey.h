#pragma once

#include <gdk/gdk.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace zelvane {

// A system-wide hotkey: a passive grab of one key combination on the X root
// window, in every Caps Lock / Num Lock / Scroll Lock variant so the key works
// whatever lock is on. A grab that the X server refuses (another client holds
// the combination) is a failed registration.
class X11Hotkey {
public:
    // `on_press` hears the X server's time of the press: the player's latest
    // act, which a window shown for it must carry for the window manager to
    // let it take the focus from whatever the player used before.
    explicit X11Hotkey(std::function<void(uint32_t time)> on_press);
    ~X11Hotkey();
    X11Hotkey(const X11Hotkey&) = delete;
    X11Hotkey& operator=(const X11Hotkey&) = delete;

    // `modifiers` are RegisterHotKey modifiers (MOD_ALT 1, MOD_CONTROL 2,
    // MOD_SHIFT 4), `vk` a Windows virtual-key code. Replaces nothing: call
    // Unregister first. Returns false when the key maps to no X key or the grab
    // is refused; nothing stays grabbed then.
    bool Register(int modifiers, int vk);
    void Unregister();
    bool registered() const { return m_keycode != 0; }

    // Whether the display gives a root-window grab only the keys pressed while
    // one of this program's windows has the focus: true under XWayland, where
    // a key pressed in a Wayland window never reaches any X client. There a
    // boss key that hides the last window can never be pressed again.
    static bool OnlyWhileFocused();
    // Tests stand in for XWayland, which an Xvfb display cannot be: with a
    // value, OnlyWhileFocused() answers it; nullopt asks the display again.
    static void SetOnlyWhileFocusedForTesting(std::optional<bool> only);

private:
    static GdkFilterReturn FilterEvent(GdkXEvent* xevent, GdkEvent* event, gpointer self);

    std::function<void(uint32_t)> m_onPress;
    int m_keycode = 0;
    unsigned m_mask = 0;
    // Every modifier set grabbed, so that exactly those are released even when
    // the server's modifier map has changed since.
    std::vector<unsigned> m_grabbed;
    bool m_filterInstalled = false;
};

}  // namespace zelvane
