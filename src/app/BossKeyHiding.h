#pragma once

#include <gtkmm/window.h>

#include <functional>

#include "app/WindowActivation.h"

namespace zelvane {

// What the boss key has out of sight: the launcher, or the game window while
// there is one. A press hides the window, or brings back the one it hid;
// where nothing could bring a hidden window back (a Wayland session with no
// portal and no notification icon on screen), the key minimises instead, and
// where the desktop ignores that too the window stays where it is.
class BossKeyHiding {
public:
    enum class Hidden { kNone, kLauncher, kGame };

    // `on_unminimisable` runs when a window the key minimised did not become
    // iconic in time: the desktop has no way to take it out of sight.
    explicit BossKeyHiding(std::function<void()> on_unminimisable = {})
        : m_onUnminimisable(std::move(on_unminimisable)) {}
    ~BossKeyHiding() { StopWatching(); }
    BossKeyHiding(const BossKeyHiding&) = delete;
    BossKeyHiding& operator=(const BossKeyHiding&) = delete;

    // The key was pressed with `target` the window it acts on. `can_return`:
    // whether something can bring a hidden window back; `silence` runs before
    // the window hides; `activation` goes with a window it brings back.
    void Toggle(Gtk::Window& target, Hidden which, bool can_return,
                const std::function<void()>& silence, const WindowActivation& activation = {});
    // Whatever brought the window back, the key's hiding is over.
    void Forget() {
        StopWatching();
        m_hidden = Hidden::kNone;
        m_minimised = false;
    }
    Hidden hidden() const { return m_hidden; }
    // The key took its window out of sight by hiding it, not by minimising:
    // only something outside the window can bring it back.
    bool withdrawn() const { return m_hidden != Hidden::kNone && !m_minimised; }

    // Brings a window back on screen and to the front, however it went.
    // The boxes and dialogs the key hid come back over it.
    static void Bring(Gtk::Window& window, const WindowActivation& activation = {});

    // How long a desktop has to minimise a window before the key takes it
    // that the desktop ignores the request. Managers answer within a frame
    // or two; the margin is for a machine under load.
    static constexpr unsigned kIconifyWaitMs = 3000;

private:
    void WatchIconify(Gtk::Window& target);
    void StopWatching();

    std::function<void()> m_onUnminimisable;
    Hidden m_hidden = Hidden::kNone;
    // The key minimised that window rather than hiding it.
    bool m_minimised = false;
    sigc::connection m_stateWatch;
    sigc::connection m_iconifyDeadline;
};

}  // namespace zelvane
