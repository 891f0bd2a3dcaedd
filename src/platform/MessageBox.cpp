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

}  // namespace

void SetMessageBoxResponder(std::function<MbResult(const MessageBoxRequest&)> responder) {
    Responder() = std::move(responder);
}

MbResult ShowMessageBox(Gtk::Window* owner, const MessageBoxRequest& request) {
    if (Responder()) return Responder()(request);
    auto buttons = request.buttons == MbButtons::kOk ? Gtk::BUTTONS_OK : Gtk::BUTTONS_OK_CANCEL;
    std::unique_ptr<Gtk::MessageDialog> dialog;
    if (owner) {
        dialog = std::make_unique<Gtk::MessageDialog>(*owner, request.text, false,
                                                      TypeOf(request.icon), buttons, true);
    } else {
        dialog = std::make_unique<Gtk::MessageDialog>(request.text, false, TypeOf(request.icon),
                                                      buttons, true);
        dialog->set_position(Gtk::WIN_POS_CENTER);
    }
    dialog->set_title(request.caption);
    dialog->set_keep_above(request.topmost);
    int response = dialog->run();
    return response == Gtk::RESPONSE_OK ? MbResult::kOk : MbResult::kCancel;
}

void ShowNoticeBox(const MessageBoxRequest& request) {
    if (Responder()) {
        Responder()(request);
        return;
    }
    auto buttons = request.buttons == MbButtons::kOk ? Gtk::BUTTONS_OK : Gtk::BUTTONS_OK_CANCEL;
    // Owned by itself until it is answered or closed.
    auto* dialog =
        new Gtk::MessageDialog(request.text, false, TypeOf(request.icon), buttons, false);
    dialog->set_position(Gtk::WIN_POS_CENTER);
    dialog->set_title(request.caption);
    dialog->set_keep_above(request.topmost);
    dialog->signal_response().connect([dialog](int) {
        dialog->hide();
        Glib::signal_idle().connect_once([dialog] { delete dialog; });
    });
    dialog->show();
}

}  // namespace zelvane
