#pragma once

#include <gtkmm/entry.h>

#include <string>

namespace zelvane {

// The key-capture field of the boss-key dialog: it takes the combination the
// player presses (modifiers plus one key) and shows it as "Ctrl + F10" text.
// Backspace or Delete alone clear it; Tab still moves the focus.
class CHotKeyEdit : public Gtk::Entry {
public:
    CHotKeyEdit();

    // Windows virtual-key code and hotkey-control flags (Shift 1, Control 2,
    // Alt 4); vk 0 is an empty field.
    void SetHotKey(int vk, int flags);
    int vk() const { return m_vk; }
    int flags() const { return m_flags; }
    std::string GetHotKeyName() const;

protected:
    bool on_key_press_event(GdkEventKey* event) override;
    bool on_key_release_event(GdkEventKey* event) override;

private:
    void ShowText(int vk, int flags);

    int m_vk = 0;
    int m_flags = 0;
};

}  // namespace zelvane
