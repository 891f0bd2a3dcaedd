/*
 * Grabs one key combination on the X root window and runs a handler when it is pressed. Register
 * grabs the key under every combination of Caps, Num and Scroll Lock, so the hotkey fires whatever
 * locks are on, and installs a GDK filter on the root window the first time it succeeds. The
 * filter compares each key press with the stored keycode and mask. Unregister releases the grabs,
 * and the destructor also removes the filter. Off an X11 display, Register returns false.
 */
#include "platform/X11Hotkey.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

#include "bosskey/HotkeyKeys.h"

namespace zelvane {
namespace {

// Null when GDK does not run on X11, which makes Register fail and Unregister do nothing.
Display* XDisplay() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return nullptr;
    return GDK_DISPLAY_XDISPLAY(display);
}

// XkbKeysymToModifiers gives 0 when no modifier carries the keysym in the current keymap; the
// usual modifier is used then.
unsigned ModifierOf(Display* dpy, KeySym sym, unsigned fallback) {
    unsigned mask = XkbKeysymToModifiers(dpy, sym);
    return mask ? mask : fallback;
}

// One variant for each subset of the three lock modifiers: 2^3.
constexpr int kLockVariants = 8;

}  // namespace

X11Hotkey::X11Hotkey(std::function<void()> on_press) : on_press_(std::move(on_press)) {}

X11Hotkey::~X11Hotkey() {
    Unregister();
    if (filter_installed_) {
        gdk_window_remove_filter(gdk_get_default_root_window(),
                                 reinterpret_cast<GdkFilterFunc>(&X11Hotkey::FilterEvent), this);
    }
}

// Bit 0 of i adds Caps Lock, bit 1 Num Lock and bit 2 Scroll Lock; for example, i = 5 gives
// LockMask plus the Scroll Lock modifier.
unsigned X11Hotkey::LockVariant(int i) const {
    Display* dpy = XDisplay();
    const unsigned locks[] = {LockMask, ModifierOf(dpy, XK_Num_Lock, Mod2Mask),
                              ModifierOf(dpy, XK_Scroll_Lock, Mod5Mask)};
    unsigned variant = 0;
    for (int bit = 0; bit < 3; ++bit) {
        if (i & (1 << bit)) variant |= locks[bit];
    }
    return variant;
}

bool X11Hotkey::Register(int modifiers, int vk) {
    Display* dpy = XDisplay();
    auto keysym = VirtualKeyToKeysym(vk);
    if (!dpy || !keysym) return false;
    KeyCode code = XKeysymToKeycode(dpy, *keysym);
    if (code == 0) return false;
    const unsigned mask = ModifiersToXMask(modifiers);
    Window root = DefaultRootWindow(dpy);

    GdkDisplay* gdk_display = gdk_display_get_default();
    // A failed XGrabKey is reported later, as an X error; the trap and XSync collect it here
    // rather than letting GDK report it.
    gdk_x11_display_error_trap_push(gdk_display);
    for (int i = 0; i < kLockVariants; ++i) {
        XGrabKey(dpy, code, mask | LockVariant(i), root, False, GrabModeAsync, GrabModeAsync);
    }
    XSync(dpy, False);
    if (gdk_x11_display_error_trap_pop(gdk_display) != 0) {
        // Another client holds at least one variant; release the ones we got.
        gdk_x11_display_error_trap_push(gdk_display);
        for (int i = 0; i < kLockVariants; ++i) XUngrabKey(dpy, code, mask | LockVariant(i), root);
        XSync(dpy, False);
        gdk_x11_display_error_trap_pop_ignored(gdk_display);
        return false;
    }
    keycode_ = code;
    mask_ = mask;
    if (!filter_installed_) {
        gdk_window_add_filter(gdk_get_default_root_window(),
                              reinterpret_cast<GdkFilterFunc>(&X11Hotkey::FilterEvent), this);
        filter_installed_ = true;
    }
    return true;
}

void X11Hotkey::Unregister() {
    Display* dpy = XDisplay();
    if (!dpy || keycode_ == 0) return;
    GdkDisplay* gdk_display = gdk_display_get_default();
    gdk_x11_display_error_trap_push(gdk_display);
    for (int i = 0; i < kLockVariants; ++i) {
        XUngrabKey(dpy, keycode_, mask_ | LockVariant(i), DefaultRootWindow(dpy));
    }
    XSync(dpy, False);
    gdk_x11_display_error_trap_pop_ignored(gdk_display);
    // A zero keycode means no hotkey is held; the filter and Unregister both test it.
    keycode_ = 0;
    mask_ = 0;
}

int X11Hotkey::FilterEvent(void* xevent, void*, void* data) {
    auto* self = static_cast<X11Hotkey*>(data);
    auto* ev = static_cast<XEvent*>(xevent);
    if (ev->type != KeyPress || self->keycode_ == 0) return GDK_FILTER_CONTINUE;
    // Lock bits are left out of the comparison, so a press matches under any lock state.
    const unsigned relevant = ShiftMask | ControlMask | Mod1Mask;
    if (ev->xkey.keycode != static_cast<unsigned>(self->keycode_) ||
        (ev->xkey.state & relevant) != self->mask_) {
        return GDK_FILTER_CONTINUE;
    }
    // The handler may unregister or re-register this very hotkey.
    auto on_press = self->on_press_;
    on_press();
    // Stops GDK from handling the matching key press any further.
    return GDK_FILTER_REMOVE;
}

}  // namespace zelvane
