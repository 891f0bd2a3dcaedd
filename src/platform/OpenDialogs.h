#pragma once

namespace Gtk {
class Window;
}

namespace zelvane {

// The message boxes and dialogs that are up. The boss key leaves nothing on
// screen: it takes them out of sight with its window and brings back the ones
// it took when it brings the window back. A dialog is tracked from its show
// until it closes or goes.
void TrackOpenDialog(Gtk::Window& dialog);
void ForgetOpenDialog(Gtk::Window& dialog);

void HideOpenDialogs();
void ShowHiddenDialogs();

}  // namespace zelvane
