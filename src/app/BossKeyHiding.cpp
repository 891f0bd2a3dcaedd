#include "app/BossKeyHiding.h"

#include <glibmm/main.h>

#include "platform/OpenDialogs.h"

namespace zelvane {

void BossKeyHiding::Toggle(Gtk::Window& target, Hidden which, bool can_return,
                           const std::function<void()>& silence,
                           const WindowActivation& activation) {
    const auto gdk_window = target.get_window();
    const bool minimised_by_key = m_minimised && m_hidden == which && gdk_window &&
                                  (gdk_window->get_state() & Gdk::WINDOW_STATE_ICONIFIED);
    if (!target.get_visible() || minimised_by_key) {
        Forget();
        Bring(target, activation);
        return;
    }
    StopWatching();
    m_hidden = which;
    m_minimised = !can_return;
    if (m_minimised) {
        // Nothing could bring a hidden window back: minimised, it is out of
        // sight and still in the desktop's own list of windows. Some
        // desktops (weston, sway) ignore the request, and only the window's
        // state tells.
        WatchIconify(target);
        target.iconify();
        return;
    }
    // Out of sight, out of hearing; the window undoes it when shown.
    silence();
    target.hide();
    // A box or dialog that is up goes out of sight too, and comes back with
    // the window.
    HideOpenDialogs();
}

void BossKeyHiding::Bring(Gtk::Window& window, const WindowActivation& activation) {
    BringForward(window, activation);
    ShowHiddenDialogs();
}

void BossKeyHiding::WatchIconify(Gtk::Window& target) {
    // Ahead of the window's own handler, which may end the emission.
    m_stateWatch = target.signal_window_state_event().connect(
        [this](GdkEventWindowState* event) {
            if (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) StopWatching();
            return false;
        },
        false);
    // The window outlives the wait: the owner forgets the key's hiding (and
    // so this wait) before it lets the window go.
    m_iconifyDeadline = Glib::signal_timeout().connect(
        [this, &target] {
            m_stateWatch.disconnect();
            m_hidden = Hidden::kNone;
            m_minimised = false;
            // Where the desktop takes the request after all, the window
            // comes straight back: it is not left to a press that would
            // find it minimised by surprise.
            target.deiconify();
            if (m_onUnminimisable) m_onUnminimisable();
            return false;
        },
        kIconifyWaitMs);
}

void BossKeyHiding::StopWatching() {
    m_stateWatch.disconnect();
    m_iconifyDeadline.disconnect();
}

}  // namespace zelvane
