#include "platform/MessageBox.h"

#include <gtkmm/messagedialog.h>

#include <list>

#include "platform/OpenDialogs.h"

namespace zelvane {
namespace {

using Responder = std::function<void(const MessageBoxRequest&, MbReply)>;

Responder& TheResponder() {
    static Responder responder;
    return responder;
}

MbResult ResultOf(int response) {
    // Closing the box is no yes.
    return response == Gtk::RESPONSE_OK ? MbResult::kOk : MbResult::kCancel;
}

// The notices up now, each let go once answered.
std::list<MessageBox>& Notices() {
    static std::list<MessageBox> notices;
    return notices;
}

Gtk::MessageType TypeOf(MbIcon icon) {
    switch (icon) {
        case MbIcon::kInformation: return Gtk::MESSAGE_INFO;
        case MbIcon::kQuestion: return Gtk::MESSAGE_QUESTION;
        case MbIcon::kWarning: return Gtk::MESSAGE_WARNING;
        case MbIcon::kError: return Gtk::MESSAGE_ERROR;
        case MbIcon::kNone: break;
    }
    return Gtk::MESSAGE_OTHER;
}

// The buttons speak the language of the texts they answer, whatever the
// locale: a Chinese question with "OK"/"Cancel" under it reads as broken.
std::unique_ptr<Gtk::MessageDialog> MakeDialog(Gtk::Window* owner, const MessageBoxRequest& request,
                                               bool modal) {
    std::unique_ptr<Gtk::MessageDialog> dialog;
    if (owner) {
        dialog = std::make_unique<Gtk::MessageDialog>(
            *owner, request.text, false, TypeOf(request.icon), Gtk::BUTTONS_NONE, modal);
    } else {
        dialog = std::make_unique<Gtk::MessageDialog>(request.text, false, TypeOf(request.icon),
                                                      Gtk::BUTTONS_NONE, modal);
        dialog->set_position(Gtk::WIN_POS_CENTER);
    }
    if (request.buttons == MbButtons::kOkCancel) {
        dialog->add_button(kCancelText, Gtk::RESPONSE_CANCEL);
    }
    dialog->add_button(kOkText, Gtk::RESPONSE_OK);
    dialog->set_default_response(Gtk::RESPONSE_OK);
    dialog->set_title(request.caption);
    dialog->set_keep_above(request.topmost);
    return dialog;
}

}  // namespace

std::unique_ptr<Gtk::MessageDialog> MakeMessageDialog(Gtk::Window* owner,
                                                      const MessageBoxRequest& request) {
    return MakeDialog(owner, request, true);
}

void SetMessageBoxResponder(Responder responder) {
    TheResponder() = std::move(responder);
}

MessageBox::MessageBox() = default;

MessageBox::~MessageBox() {
    m_life.End();
    Close();
}

bool MessageBox::Show(Gtk::Window* parent, const MessageBoxRequest& request, MbAnswer answer) {
    return Open(parent, request, true, std::move(answer));
}

bool MessageBox::Open(Gtk::Window* parent, const MessageBoxRequest& request, bool modal,
                      MbAnswer answer) {
    if (m_showing) return false;
    m_showing = true;
    m_answer = std::move(answer);
    const unsigned box = ++m_box;
    if (const Responder& responder = TheResponder()) {
        // The reply may come at once, and its answer may let this object go:
        // nothing of it is touched after the call.
        responder(request, [self = WatchedPtr<MessageBox>(this, m_life), box](MbResult result) {
            if (MessageBox* owner = self.get()) owner->Answer(box, result);
        });
        return true;
    }
    m_dialog = MakeDialog(parent, request, modal);
    m_dialog->signal_response().connect([this, box](int response) {
        m_dialog->hide();
        // The dialog is let go, and the answer may let this object go, only
        // once the dialog's own signal has returned.
        m_post.Post([this, box, result = ResultOf(response)] { Answer(box, result); });
    });
    TrackOpenDialog(*m_dialog);
    m_dialog->show();
    return true;
}

void MessageBox::Answer(unsigned box, MbResult result) {
    if (!m_showing || box != m_box) return;
    MbAnswer answer = std::exchange(m_answer, nullptr);
    Close();
    // Last: the owner may go in it.
    if (answer) answer(result);
}

void MessageBox::Close() {
    m_showing = false;
    m_answer = nullptr;
    if (m_dialog) {
        ForgetOpenDialog(*m_dialog);
        m_dialog.reset();
    }
}

void ShowNoticeBox(const MessageBoxRequest& request) {
    std::list<MessageBox>& notices = Notices();
    const auto notice = notices.emplace(notices.end());
    notice->Open(nullptr, request, false, [notice](MbResult) { Notices().erase(notice); });
}

}  // namespace zelvane
