#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "seam/PageCommand.h"

namespace Gtk {
class Widget;
}  // namespace Gtk

namespace zelvane {

// What a link that asks for a new window does in a pop-up.
enum class PopupNewWindow {
    kNothing,
    kDefaultBrowser,  // http and https addresses only
};

// Everything a pop-up needs to know to show one page inside its owner. The
// owner places the pop-up's widget. The engine draws only a page it shows, so
// the widget is shown as soon as it is made; the owner keeps it out of the
// player's sight until `on_shown`, once the page has painted in it.
struct WebPopupOptions {
    std::string address;
    int width = 0;
    int height = 0;
    // The origins whose pages are heard, whichever the page has moved on to;
    // no other origin's commands have an effect.
    std::vector<std::string> heard_origins;
    PopupNewWindow new_window = PopupNewWindow::kNothing;
    // Runs once, when the page has painted, or when it cannot be waited for
    // any longer: its engine ended, or `paint_wait_ms` went by since the
    // pop-up was made. The player sees the page from then on.
    std::function<void()> on_shown;
    // A slow server is worth a while of the busy pointer, but a page that
    // never paints must not keep the player waiting for good.
    int paint_wait_ms = 20000;
    // The commands of the heard pages; the owner ignores those it does not
    // serve. Runs from the main loop once the page's script call has returned,
    // never inside it, so the owner may destroy the pop-up here. Not run once
    // the pop-up is gone.
    PageCommandHandler on_command;
    // Alt+F4 inside the page.
    std::function<void()> exit_prompt;
    // The page's web process ended by itself (it crashed, or ran out of
    // memory), and with it the page: the pop-up shows nothing live any more.
    // Runs from the main loop as on_command does, so the owner may destroy
    // the pop-up here.
    std::function<void()> on_ended;
};

// A web page in a pop-up of its owner's.
class IWebPopup {
public:
    virtual ~IWebPopup() = default;
    // The pop-up's face: a widget with an X window of its own, so that its
    // owner can stack it above windows of other programs embedded beside it.
    virtual Gtk::Widget& widget() = 0;
    // Shows the face whether or not the page has painted, as `on_shown` does.
    virtual void Show() = 0;
    // The boss key hid the owner, or showed it again: hidden, the page is
    // silent; shown, it has the sound it had before.
    virtual void SetHidden(bool hidden) = 0;
};

}  // namespace zelvane
