#pragma once

#include <gtkmm/fixed.h>

#include <functional>
#include <memory>

#include "app/LauncherFace.h"
#include "seam/Launcher.h"
#include "skin/SkinRect.h"

namespace zelvane {

// The portal dialog on the launcher's face. A normal start makes it at the
// launcher's first frame; a hidden start at the launcher's first show, so
// that a launcher nobody opens costs no web view. It lies over the face's
// portal area, drawn at the face's scale, and is on screen with the launcher
// once its first page has loaded.
class LauncherPortal {
public:
    using Maker = std::function<std::unique_ptr<IPortalDialog>(IPortalHost&)>;
    // Where the dialog lies on the face, in the face's own pixels.
    static constexpr SkinRect kPlace{409, 230, 1109, 660};

    // `make` may be empty: a launcher without a portal.
    LauncherPortal(IPortalHost& host, const LauncherFace& face, Maker make, bool at_first_show);
    ~LauncherPortal() { Drop(); }
    LauncherPortal(const LauncherPortal&) = delete;
    LauncherPortal& operator=(const LauncherPortal&) = delete;

    // What holds the dialog over the face: the launcher's one child.
    Gtk::Widget& holder() { return m_fixed; }
    IPortalDialog* dialog() const { return m_dialog.get(); }
    // A hidden start whose launcher has not been shown yet.
    bool waits_for_show() const { return m_waitsForShow; }

    // The launcher's first frame is on screen: the dialog of a normal start
    // is made now.
    void MakeAfterFirstFrame();
    // The launcher is shown: a hidden start's dialog is made, the dialog's
    // sound, which the boss key may have taken, comes back, and the dialog
    // shows once its first page has loaded.
    void ShowWithLauncher(bool page_loaded);
    void HideWithLauncher();
    // As the launcher closes: the dialog's cancel operation, then its end.
    void Close();
    // Lets the dialog go as it is.
    void Drop();

private:
    void Make();

    IPortalHost& m_host;
    const LauncherFace& m_face;
    Maker m_make;
    bool m_waitsForShow;
    Gtk::Fixed m_fixed;
    std::unique_ptr<IPortalDialog> m_dialog;
};

}  // namespace zelvane
