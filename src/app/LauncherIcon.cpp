/*
 * Makes the tray icon now or after a timer; Add cancels a pending timer first, so the icon comes
 * once until Remove.
 */
#include "app/LauncherIcon.h"

namespace zelvane {

void LauncherIcon::Add() {
    m_later.disconnect();
    if (m_tray) return;
    LauncherTray::Options options = m_options;
    options.pixmaps = LauncherTray::PixmapsOf(m_picture);
    m_tray = std::make_unique<LauncherTray>(std::move(options));
}

void LauncherIcon::AddAtLatest(unsigned seconds) {
    if (m_tray) return;
    m_later.disconnect();
    m_later = Glib::signal_timeout().connect_seconds(
        [this] {
            Add();
            // False runs the timeout only once.
            return false;
        },
        seconds);
}

void LauncherIcon::Remove() {
    m_later.disconnect();
    m_tray.reset();
}

}  // namespace zelvane
