/*
 * The skinned dialog for picking the boss key. The constructor builds an undecorated modal window
 * at the opener's top-left and loads its skin images. It also fills the key field from the
 * launcher's current key. Open shows the dialog and returns at once. Release over the close or OK
 * area, Escape, Enter and the window's close request all lead to OnCancel or OnOk. OnOk registers
 * a changed key through the launcher, and EndDialog then hides the dialog and runs the stored
 * callback once.
 */
#include "bosskey/CBosskey.h"

#include <gdk/gdkkeysyms.h>

#include "bosskey/HotkeyKeys.h"
#include "platform/FaceDrag.h"
#include "platform/OpenDialogs.h"

namespace zelvane {

CBosskey::CBosskey(Gtk::Window& opener, IBossKeyHost& launcher) : m_launcher(launcher) {
    set_decorated(false);
    set_resizable(false);
    set_app_paintable(true);
    set_modal(true);
    set_transient_for(opener);
    set_type_hint(Gdk::WINDOW_TYPE_HINT_DIALOG);
    set_skip_taskbar_hint(true);
    add_events(Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);

    LoadSkinPng(132, m_pImgBack);
    LoadSkinPng(156, m_pImgOk);
    LoadSkinPng(137, m_pImgClose);

    // At the top-left corner of the opener's client area, not centred.
    set_size_request(kWidth, kHeight);
    resize(kWidth, kHeight);
    int x = 0, y = 0;
    // Once the opener is realized, get_origin gives its client area's screen position; before that
    // only the window position is known.
    if (opener.get_window()) {
        opener.get_window()->get_origin(x, y);
    } else {
        opener.get_position(x, y);
    }
    move(x, y);

    // The field fills its skin area, 134..225 by 72..94, which is 91 by 22 pixels.
    m_edit.set_size_request(225 - 134, 94 - 72);
    m_fixed.put(m_edit, 134, 72);
    add(m_fixed);
    m_fixed.show_all();

    // A stored -1 gives an empty field (0, 0); any other value is unpacked, and each part is
    // masked to its low byte.
    if (m_launcher.boss_key() == -1) {
        m_edit.SetHotKey(0, 0);
    } else {
        PackedHotkey key = UnpackHotkey(m_launcher.boss_key());
        m_edit.SetHotKey(key.vk & 0xFF, key.flags & 0xFF);
    }
    m_font = PreferredUiFont(12);
}

CBosskey::~CBosskey() {
    ForgetOpenDialog(*this);
}

void CBosskey::Open(std::function<void(Result)> closed) {
    m_closed = std::move(closed);
    m_open = true;
    // The result stays cancel until an action sets it.
    m_result = kCancel;
    TrackOpenDialog(*this);
    show();
    present();
    m_edit.grab_focus();
}

void CBosskey::EndDialog(Result result) {
    m_result = result;
    hide();
    // hide and m_result run on every call, but only the first call after Open forgets the dialog
    // and runs the callback.
    if (!m_open) return;
    m_open = false;
    ForgetOpenDialog(*this);
    // std::exchange clears m_closed before the call, so a callback that reopens the dialog keeps
    // its new callback.
    if (auto closed = std::exchange(m_closed, nullptr)) closed(result);
}

bool CBosskey::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    DrawSkinImage(m_pImgBack.get(), cr, {0, 0, kWidth, kHeight});
    DrawSkinButton(cr, {m_rcClose, m_pImgClose.get(), CloseState()});
    DrawSkinButton(cr, {m_rcOk, m_pImgOk.get(), OkState()});
    // The fallback font sits one pixel lower, at y 74.
    DrawSkinText(cr, m_font, "请输入老板键:", 50, m_font.fallback ? 74 : 73, 0xFFFFFFFF, 84, 20);
    // The key field on top.
    return Gtk::Window::on_draw(cr);
}

void CBosskey::InvalidateButtons() {
    queue_draw_area(m_rcClose.left, m_rcClose.top, m_rcClose.width(), m_rcClose.height());
    queue_draw_area(m_rcOk.left, m_rcOk.top, m_rcOk.width(), m_rcOk.height());
}

bool CBosskey::on_motion_notify_event(GdkEventMotion* event) {
    // Only the two button areas are redrawn, and only when hovering changes them.
    if (m_buttons.OnMove(static_cast<int>(event->x), static_cast<int>(event->y)).redraw) {
        InvalidateButtons();
    }
    return Gtk::Window::on_motion_notify_event(event);
}

bool CBosskey::on_button_press_event(GdkEventButton* event) {
    if (DragFromFace(*this, *event, m_buttons)) return true;
    return Gtk::Window::on_button_press_event(event);
}

bool CBosskey::on_button_release_event(GdkEventButton* event) {
    if (event->button != 1) return Gtk::Window::on_button_release_event(event);
    const int x = static_cast<int>(event->x);
    const int y = static_cast<int>(event->y);
    // Close acts only while its hover state is 1.
    if (m_rcClose.Contains(x, y) && CloseState() == 1) {
        OnCancel();
        return true;
    }
    if (m_rcOk.Contains(x, y)) {
        OnOk();
        return true;
    }
    return Gtk::Window::on_button_release_event(event);
}

bool CBosskey::on_delete_event(GdkEventAny*) {
    OnCancel();
    return true;
}

bool CBosskey::on_key_press_event(GdkEventKey* event) {
    // Escape and Enter belong to the dialog, as in any dialog, before the key
    // field sees them: they can never become the boss key.
    switch (event->keyval) {
        case GDK_KEY_Escape: OnCancel(); return true;
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
        case GDK_KEY_ISO_Enter: OnOk(); return true;
        default: return Gtk::Window::on_key_press_event(event);
    }
}

void CBosskey::OnCancel() {
    EndDialog(kCancel);
}

void CBosskey::OnOk() {
    const int value = PackHotkey(m_edit.flags(), m_edit.vk());
    // An unchanged key closes the dialog without registering it again.
    if (value != m_launcher.boss_key()) {
        if (!m_launcher.ReplaceBossKey(value, m_edit.GetHotKeyName())) {
            // The old key is already gone; the stored value stays as it was.
            m_failBox.Show(this, {"注册热键失败", kAppTitle, MbButtons::kOk, MbIcon::kWarning});
            // The dialog stays open so another key can be tried.
            return;
        }
    }
    EndDialog(kOk);
}

}  // namespace zelvane
