#pragma once

#include <functional>
#include <memory>
#include <string>

namespace Gtk {
class Widget;
class Window;
}

namespace zelvane {

class CMainWnd;

// What the launcher asks of the game window it owns.
class IGameWindow {
public:
    virtual ~IGameWindow() = default;
    virtual Gtk::Window& window() = 0;
    virtual void Maximize() = 0;
    // WM_CLOSE: tears the window down; the launcher deletes the object after.
    virtual void Close() = 0;
    // Hands the customer-service text over (WM_PASS_IM_TEXT).
    virtual void StartCustomerService(const std::string& text) = 0;
};

// What the launcher asks of the portal dialog it owns.
class IPortalDialog {
public:
    virtual ~IPortalDialog() = default;
    // The dialog's face, which the launcher places over its portal area and
    // shows and hides with itself.
    virtual Gtk::Widget& widget() = 0;
    // The browser's refresh.
    virtual void Reload() = 0;
    // The dialog's cancel operation, run when the launcher closes.
    virtual void Close() = 0;
};

// How the launcher makes the windows it owns. The application wires the real
// windows; a launcher without a maker simply has no such window.
struct LauncherPeers {
    std::function<std::unique_ptr<IGameWindow>(CMainWnd&)> make_game;
    std::function<std::unique_ptr<IPortalDialog>(CMainWnd&)> make_portal;
};

}  // namespace zelvane
