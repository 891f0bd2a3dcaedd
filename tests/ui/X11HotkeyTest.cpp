#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "UiTest.h"
#include "bosskey/X11Hotkey.h"

// Last: X.h defines names such as None that other headers use.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

namespace zelvane {
namespace {

constexpr int kVkF10 = 0x79;
constexpr int kModControl = 2;

Display* Dpy() {
    return GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
}

// Puts a modifier map of the test's choosing on the X server, and the server's
// own back when the test ends. Shift, Lock (Caps Lock), Control and Mod1 (Alt)
// are as on every keyboard; `mod2` to `mod5` are the test's.
class ModifierMap {
public:
    ModifierMap(std::vector<KeySym> mod2, std::vector<KeySym> mod3, std::vector<KeySym> mod4,
                std::vector<KeySym> mod5)
        : m_saved(XGetModifierMapping(Dpy())) {
        const std::array<std::vector<KeySym>, 8> mods = {
            std::vector<KeySym>{XK_Shift_L, XK_Shift_R},
            {XK_Caps_Lock},
            {XK_Control_L, XK_Control_R},
            {XK_Alt_L, XK_Alt_R},
            std::move(mod2),
            std::move(mod3),
            std::move(mod4),
            std::move(mod5)};
        size_t per = 0;
        for (const auto& keys : mods) per = std::max(per, keys.size());
        XModifierKeymap* map = XNewModifiermap(static_cast<int>(per));
        std::fill_n(map->modifiermap, 8 * per, KeyCode{0});  // unused places stay empty
        for (size_t i = 0; i < mods.size(); ++i) {
            for (size_t j = 0; j < mods[i].size(); ++j) {
                map->modifiermap[i * per + j] = XKeysymToKeycode(Dpy(), mods[i][j]);
            }
        }
        m_set = XSetModifierMapping(Dpy(), map) == MappingSuccess;
        XFreeModifiermap(map);
    }
    ~ModifierMap() {
        XSetModifierMapping(Dpy(), m_saved);
        XFreeModifiermap(m_saved);
        XSync(Dpy(), False);
    }
    ModifierMap(const ModifierMap&) = delete;
    ModifierMap& operator=(const ModifierMap&) = delete;

    bool set() const { return m_set; }

private:
    XModifierKeymap* m_saved;
    bool m_set = false;
};

// A second X client, as another program on the desktop.
class OtherClient {
public:
    OtherClient() : m_dpy(XOpenDisplay(nullptr)) {}
    ~OtherClient() {
        if (m_dpy) XCloseDisplay(m_dpy);
    }
    OtherClient(const OtherClient&) = delete;
    OtherClient& operator=(const OtherClient&) = delete;

    // Grabs the key with exactly `mask` and keeps it; false when another
    // client's grab holds that combination already.
    bool Grab(KeySym sym, unsigned mask) {
        m_refused = false;
        XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent* error) {
            if (error->error_code == BadAccess) m_refused = true;
            return 0;
        });
        XGrabKey(m_dpy, XKeysymToKeycode(m_dpy, sym), mask, DefaultRootWindow(m_dpy), False,
                 GrabModeAsync, GrabModeAsync);
        XSync(m_dpy, False);
        XSetErrorHandler(previous);
        return !m_refused;
    }
    // Whether the combination is free: grabs it and lets it go again.
    bool CanGrab(KeySym sym, unsigned mask) {
        if (!Grab(sym, mask)) return false;
        XUngrabKey(m_dpy, XKeysymToKeycode(m_dpy, sym), mask, DefaultRootWindow(m_dpy));
        XSync(m_dpy, False);
        return true;
    }

private:
    static inline bool m_refused = false;
    Display* m_dpy;
};

struct MapCase {
    const char* name;
    std::vector<KeySym> mod2, mod3, mod4, mod5;
    std::vector<unsigned> held;  // F10 with these modifiers must be the hotkey's
    std::vector<unsigned> free;  // and these must stay with other programs
};

// The lock keys are found where the X server has them at the time of the
// grab, and a modifier that also carries AltGr (ISO_Level3_Shift or
// Mode_switch) is never taken for a lock: AltGr+F10 belongs to other programs.
TEST(X11Hotkey, GrabsTheLockVariantsOfTheServersMapAndNoAltGrCombination) {
    const KeySym kAltGr = XK_ISO_Level3_Shift;
    const MapCase cases[] = {
        {"usual",
         {XK_Num_Lock},
         {},
         {XK_Super_L},
         {kAltGr, XK_Mode_switch},
         {0, LockMask, Mod2Mask, LockMask | Mod2Mask},
         {Mod5Mask, Mod5Mask | Mod2Mask, Mod5Mask | LockMask, Mod3Mask, Mod4Mask}},
        {"scroll_lock_on_mod3",
         {XK_Num_Lock},
         {XK_Scroll_Lock},
         {XK_Super_L},
         {kAltGr},
         {0, LockMask, Mod2Mask, Mod3Mask, Mod2Mask | Mod3Mask, LockMask | Mod2Mask | Mod3Mask},
         {Mod5Mask, Mod5Mask | Mod3Mask, Mod4Mask}},
        {"altgr_on_mod3_scroll_lock_on_mod5",
         {},
         {kAltGr},
         {XK_Num_Lock},
         {XK_Scroll_Lock},
         {0, LockMask, Mod4Mask, Mod5Mask, LockMask | Mod4Mask | Mod5Mask},
         {Mod3Mask, Mod3Mask | Mod4Mask, Mod2Mask}},
        {"mode_switch_on_mod3_scroll_lock_on_mod5",
         {XK_Num_Lock},
         {XK_Mode_switch},
         {},
         {XK_Scroll_Lock},
         {Mod5Mask, Mod2Mask | Mod5Mask},
         {Mod3Mask, Mod3Mask | Mod5Mask}},
        {"scroll_lock_shares_altgr_modifier",
         {XK_Num_Lock},
         {},
         {},
         {kAltGr, XK_Scroll_Lock},
         {0, LockMask, Mod2Mask, LockMask | Mod2Mask},
         {Mod5Mask, Mod5Mask | Mod2Mask}},
        {"no_num_lock", {}, {}, {}, {kAltGr}, {0, LockMask}, {Mod2Mask, Mod5Mask}},
    };
    for (const MapCase& c : cases) {
        SCOPED_TRACE(c.name);
        ModifierMap map(c.mod2, c.mod3, c.mod4, c.mod5);
        ASSERT_TRUE(map.set());
        {
            // Another program holds every combination the hotkey must leave
            // alone, so a grab of any of them fails the registration.
            OtherClient other;
            for (unsigned mask : c.free) ASSERT_TRUE(other.Grab(XK_F10, mask)) << mask;
            X11Hotkey hotkey([](uint32_t) {});
            ASSERT_TRUE(hotkey.Register(0, kVkF10));
            OtherClient probe;
            for (unsigned mask : c.held) EXPECT_FALSE(probe.CanGrab(XK_F10, mask)) << mask;
        }
        // Gone with the hotkey: nothing of it stays grabbed.
        OtherClient after;
        for (unsigned mask : c.held) EXPECT_TRUE(after.CanGrab(XK_F10, mask)) << mask;
    }
}

// What was grabbed is released even when the map changed in between.
TEST(X11Hotkey, UnregisterReleasesWhatRegisterGrabbed) {
    ModifierMap first({XK_Num_Lock}, {XK_Scroll_Lock}, {}, {XK_ISO_Level3_Shift});
    ASSERT_TRUE(first.set());
    X11Hotkey hotkey([](uint32_t) {});
    ASSERT_TRUE(hotkey.Register(kModControl, kVkF10));
    {
        ModifierMap second({}, {}, {XK_Num_Lock}, {XK_Scroll_Lock});
        ASSERT_TRUE(second.set());
        hotkey.Unregister();
        OtherClient probe;
        const unsigned variants[] = {0, LockMask, Mod2Mask, Mod3Mask,
                                     LockMask | Mod2Mask | Mod3Mask};
        for (unsigned locks : variants) {
            EXPECT_TRUE(probe.CanGrab(XK_F10, ControlMask | locks)) << locks;
        }
    }
}

// The key works whatever lock is on, through the root window's event filter.
TEST(X11Hotkey, FiresWithTheLockKeysOn) {
    ModifierMap map({XK_Num_Lock}, {XK_Scroll_Lock}, {}, {XK_ISO_Level3_Shift});
    ASSERT_TRUE(map.set());
    int presses = 0;
    X11Hotkey hotkey([&](uint32_t) { ++presses; });
    ASSERT_TRUE(hotkey.Register(kModControl, kVkF10));

    testing::XKey(XK_F10, {XK_Control_L});
    ASSERT_TRUE(testing::PumpUntil([&] { return presses == 1; }));

    const unsigned locks = LockMask | Mod2Mask | Mod3Mask;
    XkbLockModifiers(Dpy(), XkbUseCoreKbd, locks, locks);
    testing::XKey(XK_F10, {XK_Control_L});
    const bool fired = testing::PumpUntil([&] { return presses == 2; });
    XkbLockModifiers(Dpy(), XkbUseCoreKbd, locks, 0);
    XSync(Dpy(), False);
    EXPECT_TRUE(fired);
}

}  // namespace
}  // namespace zelvane
