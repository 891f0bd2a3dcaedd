#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace zelvane {

// A command a page sent through `window.external`, already decoded and from a
// page the window trusts. Only the windows that host pages see these; the
// version question is answered by the bridge itself and never comes here.
struct PageCommand {
    enum class Kind {
        kOpenGame,                // "OpenGame": "address|server|name"
        kShowBindBtn,             // "ShowBindBtn"
        kCloseBindPage,           // "CloseBindPage"
        kAccountBindSuccess,      // "AccountBindSuccess"
        kAccountRegisterSuccess,  // "AccountRegisterSuccess"
        kShowIM,                  // "ShowIM": the chat's fields
        kDialogBoxTopInfo,        // "DialogBoxTopInfo": the chat's status line
        kOpenPay,                 // "openPay": the pay address
        kClosedBox,               // "closedBox": the pay page is done
        kApiClose,                // the page's API_close()
    };

    Kind kind;
    // Valid UTF-8; empty for a command that takes none, or when the page
    // gave none.
    std::string parameter;
};

// The name a page gives the command.
constexpr std::string_view PageCommandName(PageCommand::Kind kind) {
    switch (kind) {
        case PageCommand::Kind::kOpenGame: return "OpenGame";
        case PageCommand::Kind::kShowBindBtn: return "ShowBindBtn";
        case PageCommand::Kind::kCloseBindPage: return "CloseBindPage";
        case PageCommand::Kind::kAccountBindSuccess: return "AccountBindSuccess";
        case PageCommand::Kind::kAccountRegisterSuccess: return "AccountRegisterSuccess";
        case PageCommand::Kind::kShowIM: return "ShowIM";
        case PageCommand::Kind::kDialogBoxTopInfo: return "DialogBoxTopInfo";
        case PageCommand::Kind::kOpenPay: return "openPay";
        case PageCommand::Kind::kClosedBox: return "closedBox";
        case PageCommand::Kind::kApiClose: return "API_close";
    }
    return {};
}

// Where a window's pages' commands go. Every command answers the page with
// nothing, so the handler answers nothing either; it ignores the commands its
// window does not serve.
using PageCommandHandler = std::function<void(const PageCommand& command)>;

}  // namespace zelvane
