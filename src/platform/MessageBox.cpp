#include "platform/MessageBox.h"

#include <glibmm/main.h>
#include <gtkmm/messagedialog.h>

namespace zelvane {
namespace {

std::function<MbResult(const MessageBoxRequest&)>& Responder() {
    static std::function<MbResult(const MessageBoxRequest&)> responder;
    return responder;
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

void SetMessageBoxResponder(std::function<MbResult(const MessageBoxRequest&)> responder) {
    Responder() = std::move(responder);
}

MbResult ShowMessageBox(Gtk::Window* owner, const MessageBoxRequest& request) {
    if (Responder()) return Responder()(request);
    std::unique_ptr<Gtk::MessageDialog> dialog = MakeDialog(owner, request, true);
    int response = dialog->run();
    return response == Gtk::RESPONSE_OK ? MbResult::kOk : MbResult::kCancel;
}

void ShowNoticeBox(const MessageBoxRequest& request) {
    if (Responder()) {
        Responder()(request);
        return;
    }
    // Owned by itself until it is answered or closed.
    Gtk::MessageDialog* dialog = MakeDialog(nullptr, request, false).release();
    dialog->signal_response().connect([dialog](int) {
        dialog->hide();
        Glib::signal_idle().connect_once([dialog] { delete dialog; });
    });
    dialog->show();
}

}  // namespace zelvane
