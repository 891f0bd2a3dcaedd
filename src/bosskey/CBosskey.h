#pragma once

#include <gtkmm/fixed.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>

#include "bosskey/CHotKeyEdit.h"
#include "platform/MessageBox.h"
#include "seam/Launcher.h"
#include "skin/HoverButtons.h"
#include "skin/SkinImage.h"
#include "skin/SkinText.h"

namespace zelvane {

// The skinned dialog in which the player picks a new boss key. A changed key is
// registered at once and kept in the launcher's memory for this run only.
class CBosskey : public Gtk::Window {
public:
    enum Result { kCancel = 0, kOk = 1 };

    CBosskey(Gtk::Window& opener, IBossKeyHost& launcher);
    ~CBosskey() override;

    // Shows the dialog and returns at once; `closed` runs when the player
    // closes it, from the dialog's own event handler, so it must not let the
    // dialog go there and then.
    void Open(std::function<void(Result)> closed = {});
    // Shown and not yet closed; the boss key may have it out of sight.
    bool is_open() const { return m_open; }

    // The dialog's actions, as its buttons run them.
    void OnOk();
    void OnCancel();

    CHotKeyEdit& hotkey_edit() { return m_edit; }
    int CloseState() const { return m_buttons.state(kCloseButton); }
    int OkState() const { return m_buttons.state(kOkButton); }
    bool UsesFallbackFont() const { return m_font.fallback; }
    Result result() const { return m_result; }

    static constexpr int kWidth = 355;
    static constexpr int kHeight = 169;

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    bool on_motion_notify_event(GdkEventMotion* event) override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_delete_event(GdkEventAny* event) override;
    bool on_key_press_event(GdkEventKey* event) override;

private:
    static constexpr int kCloseButton = 0;
    static constexpr int kOkButton = 1;

    void EndDialog(Result result);
    void InvalidateButtons();

    IBossKeyHost& m_launcher;
    std::unique_ptr<SkinImage> m_pImgClose;
    std::unique_ptr<SkinImage> m_pImgOk;
    std::unique_ptr<SkinImage> m_pImgBack;
    SkinRect m_rcClose{kWidth - 11, 0, kWidth, 11};
    SkinRect m_rcOk{kWidth - 116, 73, kWidth - 56, 94};
    HoverButtons m_buttons{{m_rcClose, m_rcOk}};
    SkinFont m_font;
    Gtk::Fixed m_fixed;
    CHotKeyEdit m_edit;
    std::function<void(Result)> m_closed;
    bool m_open = false;
    Result m_result = kCancel;
    MessageBox m_failBox;
};

}  // namespace zelvane
