#pragma once

#include <gtkmm/window.h>

#include <functional>

#include "app/WindowActivation.h"

namespace zelvane {

// What the boss key has out of sight: the launcher, or the game window while
// there is one. A press hides the window, or brings back the one it hid;
// where nothing could bring a hidden window back (a Wayland session with no
// portal and no notification icon), the key minimises instead.
class BossKeyHiding {
public:
    enum class Hidden { kNone, kLauncher, kGame };

    // The key was pressed with `target` the window it acts on. `can_return`:
    // whether something can bring a hidden window back; `silence` runs before
    // the window hides; `activation` goes with a window it brings back.
    void Toggle(Gtk::Window& target, Hidden which, bool can_return,
                const std::function<void()>& silence, const WindowActivation& activation = {});
    // Whatever brought the window back, the key's hiding is over.
    void Forget() {
        m_hidden = Hidden::kNone;
        m_minimised = false;
    }
    Hidden hidden() const { return m_hidden; }

    // Brings a window back on screen and to the front, however it went.
    static void Bring(Gtk::Window& window, const WindowActivation& activation = {}) {
        BringForward(window, activation);
    }

private:
    Hidden m_hidden = Hidden::kNone;
    // The key minimised that window rather than hiding it.
    bool m_minimised = false;
};

}  // namespace zelvane
