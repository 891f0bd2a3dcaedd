#include "platform/OpenDialogs.h"

#include <gtkmm/window.h>

#include <algorithm>
#include <vector>

namespace zelvane {
namespace {

struct OpenDialog {
    Gtk::Window* window;
    // The boss key took it out of sight.
    bool hidden;
};

// UI thread only, as the windows are.
std::vector<OpenDialog>& Dialogs() {
    static std::vector<OpenDialog> dialogs;
    return dialogs;
}

}  // namespace

void TrackOpenDialog(Gtk::Window& dialog) {
    auto& dialogs = Dialogs();
    const bool known = std::any_of(dialogs.begin(), dialogs.end(),
                                   [&](const OpenDialog& d) { return d.window == &dialog; });
    if (!known) dialogs.push_back({&dialog, false});
}

void ForgetOpenDialog(Gtk::Window& dialog) {
    std::erase_if(Dialogs(), [&](const OpenDialog& d) { return d.window == &dialog; });
}

void HideOpenDialogs() {
    for (OpenDialog& d : Dialogs()) {
        if (!d.window->get_visible()) continue;
        d.hidden = true;
        d.window->hide();
    }
}

void ShowHiddenDialogs() {
    // A copy: showing runs handlers, which may close a dialog.
    std::vector<Gtk::Window*> back;
    for (OpenDialog& d : Dialogs()) {
        if (d.hidden) back.push_back(d.window);
        d.hidden = false;
    }
    for (Gtk::Window* window : back) {
        const auto& dialogs = Dialogs();
        const bool still_open =
            std::any_of(dialogs.begin(), dialogs.end(),
                        [&](const OpenDialog& d) { return d.window == window; });
        // Over the window the key brought back, which it belongs to.
        if (still_open) window->present();
    }
}

}  // namespace zelvane
