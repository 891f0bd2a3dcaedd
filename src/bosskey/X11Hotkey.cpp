#include "bosskey/X11Hotkey.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

#include <algorithm>

#include "bosskey/HotkeyKeys.h"

namespace zelvane {
namespace {

Display* XDisplay() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return nullptr;
    return GDK_DISPLAY_XDISPLAY(display);
}

struct LockMasks {
    unsigned num = 0;
    unsigned scroll = 0;
};

// Where Num Lock and Scroll Lock sit in the server's modifier map right now.
// Keyboard layouts differ: Scroll Lock is often on no modifier at all, and the
// modifier that looks free for it (Mod5, Mod3) is where AltGr
// (ISO_Level3_Shift, Mode_switch) usually lives. A modifier counts as a lock's
// only when every key on it is a lock key; a grab with a modifier that also
// means a held key would take that combination (AltGr+F10, Super+F10) from
// every other program. Mod1 is Alt, which the grab itself may use.
LockMasks FindLockMasks(Display* dpy) {
    LockMasks masks;
    int min_code = 0, max_code = 0, per_code = 0;
    XDisplayKeycodes(dpy, &min_code, &max_code);
    KeySym* syms = XGetKeyboardMapping(dpy, static_cast<KeyCode>(min_code), max_code - min_code + 1,
                                       &per_code);
    XModifierKeymap* map = XGetModifierMapping(dpy);
    // The keysym a key is known by: the first it carries.
    auto key_of = [&](KeyCode code) -> KeySym {
        if (code < min_code || code > max_code) return NoSymbol;
        for (int level = 0; level < per_code; ++level) {
            KeySym sym = syms[(code - min_code) * per_code + level];
            if (sym != NoSymbol) return sym;
        }
        return NoSymbol;
    };
    if (syms && map) {
        for (int mod = Mod2MapIndex; mod <= Mod5MapIndex; ++mod) {
            bool num = false, scroll = false, other = false;
            for (int k = 0; k < map->max_keypermod; ++k) {
                KeyCode code = map->modifiermap[mod * map->max_keypermod + k];
                if (code == 0) continue;
                KeySym sym = key_of(code);
                if (sym == XK_Num_Lock) {
                    num = true;
                } else if (sym == XK_Scroll_Lock) {
                    scroll = true;
                } else if (sym != NoSymbol) {
                    other = true;
                }
            }
            if (other) continue;
            if (num) masks.num |= 1u << mod;
            if (scroll) masks.scroll |= 1u << mod;
        }
    }
    if (syms) XFree(syms);
    if (map) XFreeModifiermap(map);
    return masks;
}

// `mask` with every combination of the lock modifiers, each once.
std::vector<unsigned> LockVariants(Display* dpy, unsigned mask) {
    const LockMasks locks = FindLockMasks(dpy);
    const unsigned parts[] = {LockMask, locks.num, locks.scroll};
    std::vector<unsigned> variants;
    for (unsigned i = 0; i < 8; ++i) {
        unsigned variant = mask;
        for (unsigned bit = 0; bit < 3; ++bit) {
            if (i & (1u << bit)) variant |= parts[bit];
        }
        if (std::find(variants.begin(), variants.end(), variant) == variants.end()) {
            variants.push_back(variant);
        }
    }
    return variants;
}

void UngrabAll(Display* dpy, int keycode, const std::vector<unsigned>& variants) {
    GdkDisplay* gdk_display = gdk_display_get_default();
    gdk_x11_display_error_trap_push(gdk_display);
    for (unsigned variant : variants) XUngrabKey(dpy, keycode, variant, DefaultRootWindow(dpy));
    XSync(dpy, False);
    gdk_x11_display_error_trap_pop_ignored(gdk_display);
}

}  // namespace

X11Hotkey::X11Hotkey(std::function<void(uint32_t)> on_press) : m_onPress(std::move(on_press)) {}

X11Hotkey::~X11Hotkey() {
    Unregister();
    if (m_filterInstalled) {
        gdk_window_remove_filter(gdk_get_default_root_window(), &X11Hotkey::FilterEvent, this);
    }
}

bool X11Hotkey::Register(int modifiers, int vk) {
    Display* dpy = XDisplay();
    auto keysym = VirtualKeyToKeysym(vk);
    if (!dpy || !keysym) return false;
    KeyCode code = XKeysymToKeycode(dpy, *keysym);
    if (code == 0) return false;
    const unsigned mask = ModifiersToXMask(modifiers);
    const std::vector<unsigned> variants = LockVariants(dpy, mask);
    Window root = DefaultRootWindow(dpy);

    GdkDisplay* gdk_display = gdk_display_get_default();
    gdk_x11_display_error_trap_push(gdk_display);
    for (unsigned variant : variants) {
        XGrabKey(dpy, code, variant, root, False, GrabModeAsync, GrabModeAsync);
    }
    XSync(dpy, False);
    if (gdk_x11_display_error_trap_pop(gdk_display) != 0) {
        // Another client holds at least one variant; release the ones we got.
        UngrabAll(dpy, code, variants);
        return false;
    }
    m_keycode = code;
    m_mask = mask;
    m_grabbed = variants;
    if (!m_filterInstalled) {
        gdk_window_add_filter(gdk_get_default_root_window(), &X11Hotkey::FilterEvent, this);
        m_filterInstalled = true;
    }
    return true;
}

void X11Hotkey::Unregister() {
    Display* dpy = XDisplay();
    if (!dpy || m_keycode == 0) return;
    UngrabAll(dpy, m_keycode, m_grabbed);
    m_keycode = 0;
    m_mask = 0;
    m_grabbed.clear();
}

GdkFilterReturn X11Hotkey::FilterEvent(GdkXEvent* xevent, GdkEvent*, gpointer data) {
    auto* self = static_cast<X11Hotkey*>(data);
    auto* ev = static_cast<XEvent*>(xevent);
    if (ev->type != KeyPress || self->m_keycode == 0) return GDK_FILTER_CONTINUE;
    // Only the grabbed variants reach us; the lock bits in the state are not
    // part of the combination.
    const unsigned relevant = ShiftMask | ControlMask | Mod1Mask;
    if (ev->xkey.keycode != static_cast<unsigned>(self->m_keycode) ||
        (ev->xkey.state & relevant) != self->m_mask) {
        return GDK_FILTER_CONTINUE;
    }
    // The handler may unregister or re-register this very hotkey.
    auto on_press = self->m_onPress;
    on_press(static_cast<uint32_t>(ev->xkey.time));
    return GDK_FILTER_REMOVE;
}

namespace {

std::optional<bool>& OnlyWhileFocusedOverride() {
    static std::optional<bool> only;
    return only;
}

}  // namespace

void X11Hotkey::SetOnlyWhileFocusedForTesting(std::optional<bool> only) {
    OnlyWhileFocusedOverride() = only;
}

bool X11Hotkey::OnlyWhileFocused() {
    if (OnlyWhileFocusedOverride()) return *OnlyWhileFocusedOverride();
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return false;
    int opcode = 0, event = 0, error = 0;
    if (XQueryExtension(GDK_DISPLAY_XDISPLAY(display), "XWAYLAND", &opcode, &event, &error)) {
        return true;
    }
    // XWayland before 23.1 has no extension of that name, but names its
    // outputs after itself.
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        const char* model = gdk_monitor_get_model(gdk_display_get_monitor(display, i));
        if (model && g_str_has_prefix(model, "XWAYLAND")) return true;
    }
    return false;
}

}  // namespace zelvane
