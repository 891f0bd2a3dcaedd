#include "app/LauncherPortal.h"

#include <cmath>

namespace zelvane {

LauncherPortal::LauncherPortal(IPortalHost& host, const LauncherFace& face, Maker make,
                               bool at_first_show)
    : m_host(host), m_face(face), m_make(std::move(make)), m_waitsForShow(at_first_show) {
    m_fixed.show();
}

void LauncherPortal::MakeAfterFirstFrame() {
    if (!m_waitsForShow && !m_dialog) Make();
}

void LauncherPortal::Make() {
    if (!m_make) return;
    m_dialog = m_make(m_host);
    if (!m_dialog) return;
    // A child of the launcher, so it follows every move of the face.
    Gtk::Widget& portal = m_dialog->widget();
    // On a face drawn smaller, the page is drawn smaller with it and keeps
    // the layout it was made for. Its size is rounded up: a page laid out a
    // pixel short of its size gets scroll bars.
    const double scale = m_face.scale();
    const SkinRect place = m_face.InWindow(kPlace);
    const int width = static_cast<int>(std::ceil(kPlace.width() * scale));
    const int height = static_cast<int>(std::ceil(kPlace.height() * scale));
    if (scale != 1.0) m_dialog->SetScale(width, height, scale);
    portal.set_size_request(width, height);
    m_fixed.put(portal, place.left, place.top);
    portal.hide();
}

void LauncherPortal::ShowWithLauncher(bool page_loaded) {
    if (m_waitsForShow) {
        // The first show of a hidden start brings the portal to life.
        Make();
        m_waitsForShow = false;
    }
    if (!m_dialog) return;
    // However the launcher comes back, what the boss key silenced has its
    // sound again.
    m_dialog->SetHidden(false);
    if (page_loaded) {
        m_dialog->widget().show();
    } else {
        m_dialog->widget().hide();
    }
}

void LauncherPortal::HideWithLauncher() {
    if (m_dialog) m_dialog->widget().hide();
}

void LauncherPortal::Close() {
    if (m_dialog) m_dialog->Close();
    Drop();
}

void LauncherPortal::Drop() {
    if (!m_dialog) return;
    m_fixed.remove(m_dialog->widget());
    m_dialog.reset();
}

}  // namespace zelvane
