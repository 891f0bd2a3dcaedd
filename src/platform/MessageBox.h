#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/LifeToken.h"
#include "platform/UiPost.h"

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

// The dialog a modal message box shows, not yet shown: for a look at what
// the player is shown.
std::unique_ptr<Gtk::MessageDialog> MakeMessageDialog(Gtk::Window* owner,
                                                      const MessageBoxRequest& request);

// The player's answer to a box, given once.
using MbAnswer = std::function<void(MbResult)>;

// The one message box an owner may have up at a time; the owner keeps it as a
// member. A box shows and returns at once, and its answer comes later from the
// main loop, so no event handler waits in a loop of its own. The box goes
// with this object, and then its answer never comes: it cannot reach an owner
// that has gone.
class MessageBox {
public:
    MessageBox();
    ~MessageBox();
    MessageBox(const MessageBox&) = delete;
    MessageBox& operator=(const MessageBox&) = delete;

    // Shows a box modal to `parent`, or to every window of the program when
    // there is none, unless this owner's box is up already: then nothing
    // changes and the result is false. `answer` runs once the player answers;
    // closing the box answers Cancel.
    bool Show(Gtk::Window* parent, const MessageBoxRequest& request, MbAnswer answer = {});
    // A box is up, its answer not yet given.
    bool showing() const { return m_showing; }
    // Takes the box down unanswered: its owner is closing.
    void Close();

private:
    friend void ShowNoticeBox(const MessageBoxRequest& request);
    bool Open(Gtk::Window* parent, const MessageBoxRequest& request, bool modal, MbAnswer answer);
    void Answer(unsigned box, MbResult result);

    std::unique_ptr<Gtk::MessageDialog> m_dialog;
    MbAnswer m_answer;
    bool m_showing = false;
    // Which box an answer is for: a late one for an earlier box changes nothing.
    unsigned m_box = 0;
    PostTarget m_post;
    LifeToken m_life;
};

// Shows a message box nobody waits for: it has no owner, is modal to no
// window, and goes when it is answered.
void ShowNoticeBox(const MessageBoxRequest& request);

// Hands a test's answer to one box, at once or later; once the box has gone
// it changes nothing.
using MbReply = std::function<void(MbResult)>;

// Tests answer message boxes through this seam instead of clicking a dialog;
// while a responder is set no dialog is shown. Pass nullptr to remove it.
void SetMessageBoxResponder(std::function<void(const MessageBoxRequest&, MbReply)> responder);

}  // namespace zelvane
