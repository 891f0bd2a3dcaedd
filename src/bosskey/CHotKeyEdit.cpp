#include "bosskey/CHotKeyEdit.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/cssprovider.h>

#include "bosskey/HotkeyKeys.h"

namespace zelvane {
namespace {

bool IsModifierKey(guint keyval) {
    switch (keyval) {
        case GDK_KEY_Shift_L:
        case GDK_KEY_Shift_R:
        case GDK_KEY_Control_L:
        case GDK_KEY_Control_R:
        case GDK_KEY_Alt_L:
        case GDK_KEY_Alt_R:
        case GDK_KEY_Meta_L:
        case GDK_KEY_Meta_R:
        case GDK_KEY_Super_L:
        case GDK_KEY_Super_R:
        case GDK_KEY_ISO_Level3_Shift: return true;
        default: return false;
    }
}

int FlagsOf(guint state) {
    return XMaskToHotkeyFlags(state);
}

}  // namespace

CHotKeyEdit::CHotKeyEdit() {
    set_editable(false);
    set_can_focus(true);
    set_alignment(Gtk::ALIGN_START);
    // The field keeps the exact size of its place on the dialog's face.
    set_width_chars(1);
    set_has_frame(false);
    auto css = Gtk::CssProvider::create();
    css->load_from_data(
        "entry { font-family: Arial; font-size: 10pt; background: #ffffff; color: #000000;"
        " border: 1px solid #7a8499; border-radius: 0; padding: 0 3px; min-height: 0; min-width: "
        "0; }");
    get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    ShowText(0, 0);
}

void CHotKeyEdit::SetHotKey(int vk, int flags) {
    m_vk = vk;
    m_flags = vk ? flags : 0;
    ShowText(m_vk, m_flags);
}

std::string CHotKeyEdit::GetHotKeyName() const {
    return HotkeyDisplayName(m_flags, m_vk);
}

void CHotKeyEdit::ShowText(int vk, int flags) {
    set_text(HotkeyDisplayName(flags, vk));
}

bool CHotKeyEdit::on_key_press_event(GdkEventKey* event) {
    const int flags = FlagsOf(event->state);
    if ((event->keyval == GDK_KEY_Tab || event->keyval == GDK_KEY_ISO_Left_Tab) && flags == 0) {
        return Gtk::Entry::on_key_press_event(event);
    }
    if (IsModifierKey(event->keyval)) {
        // While only modifiers are held the field shows them, as "Ctrl + ".
        int held = flags;
        if (event->keyval == GDK_KEY_Shift_L || event->keyval == GDK_KEY_Shift_R)
            held |= kHotkeyShift;
        if (event->keyval == GDK_KEY_Control_L || event->keyval == GDK_KEY_Control_R)
            held |= kHotkeyControl;
        if (event->keyval == GDK_KEY_Alt_L || event->keyval == GDK_KEY_Alt_R) held |= kHotkeyAlt;
        ShowText(0, held);
        return true;
    }
    if ((event->keyval == GDK_KEY_BackSpace || event->keyval == GDK_KEY_Delete) && flags == 0) {
        SetHotKey(0, 0);
        return true;
    }
    // The key as it is without Shift, so Shift+1 is "Shift + 1", not "!"; Num
    // Lock still decides between the keypad's digits and its arrows.
    guint keyval = event->keyval;
    gdk_keymap_translate_keyboard_state(
        gdk_keymap_get_for_display(gdk_window_get_display(event->window)), event->hardware_keycode,
        static_cast<GdkModifierType>(event->state & GDK_MOD2_MASK), event->group, &keyval, nullptr,
        nullptr, nullptr);
    if (auto vk = KeysymToVirtualKey(keyval)) SetHotKey(*vk, flags);
    return true;
}

bool CHotKeyEdit::on_key_release_event(GdkEventKey* event) {
    // Letting go of the modifiers without a key brings the chosen combination back.
    if (IsModifierKey(event->keyval)) ShowText(m_vk, m_flags);
    return true;
}

}  // namespace zelvane
