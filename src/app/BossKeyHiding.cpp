#include "app/BossKeyHiding.h"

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
    m_hidden = which;
    m_minimised = !can_return;
    if (m_minimised) {
        // Nothing could bring a hidden window back: minimised, it is out of
        // sight and still in the desktop's own list of windows.
        target.iconify();
        return;
    }
    // Out of sight, out of hearing; the window undoes it when shown.
    silence();
    target.hide();
}

}  // namespace zelvane
