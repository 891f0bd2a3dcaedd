#pragma once

#include <functional>
#include <memory>
#include <string>

namespace Gtk {
class Window;
class MessageDialog;
}  // namespace Gtk

namespace zelvane {

enum class MbButtons { kOk, kOkCancel };
enum class MbIcon { kNone, kInformation, kQuestion, kWarning, kError };
enum class MbResult { kOk, kCancel };

struct MessageBoxRequest {
    std::string text;
    std::string caption;
    MbButtons buttons = MbButtons::kOk;
    MbIcon icon = MbIcon::kNone;
    bool topmost = false;  // above every other window
};

// The caption of plain notices, as the framework's message boxes use the
// application's name.
inline constexpr const char* kAppTitle = "Zelvane";

// The answers' words, in the language of every text the boxes carry.
inline constexpr const char* kOkText = "确定";
inline constexpr const char* kCancelText = "取消";

// The dialog a modal message box shows, not yet run: for a look at what the
// player is shown.
std::unique_ptr<Gtk::MessageDialog> MakeMessageDialog(Gtk::Window* owner,
                                                      const MessageBoxRequest& request);

// Shows a modal message box and waits for the answer.
MbResult ShowMessageBox(Gtk::Window* owner, const MessageBoxRequest& request);

// Shows a message box without waiting for it: it has no owner, is modal to
// no window, and goes when it is answered.
void ShowNoticeBox(const MessageBoxRequest& request);

// Tests answer message boxes through this seam instead of clicking a dialog;
// while a responder is set no dialog is shown. Pass nullptr to remove it.
void SetMessageBoxResponder(std::function<MbResult(const MessageBoxRequest&)> responder);

}  // namespace zelvane
