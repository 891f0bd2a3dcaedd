#include "browser/CJSDispatch.h"

#include "base/Text.h"

namespace zelvane {
namespace {

enum class Command {
    kGetApiVersion,
    kOpenGame,
    kShowBindBtn,
    kCloseBindPage,
    kAccountBindSuccess,
    kAccountRegisterSuccess,
    kShowIM,
    kDialogBoxTopInfo,
    kOpenPay,
    kClosedBox,
};

// Walked in order; the first name found anywhere in the command wins, so a
// command that names two entries runs the earlier one.
constexpr std::pair<std::string_view, Command> kCommands[] = {
    {"getApiVersion", Command::kGetApiVersion},
    {"OpenGame", Command::kOpenGame},
    {"ShowBindBtn", Command::kShowBindBtn},
    {"CloseBindPage", Command::kCloseBindPage},
    {"AccountBindSuccess", Command::kAccountBindSuccess},
    {"AccountRegisterSuccess", Command::kAccountRegisterSuccess},
    {"ShowIM", Command::kShowIM},
    {"DialogBoxTopInfo", Command::kDialogBoxTopInfo},
    {"openPay", Command::kOpenPay},
    {"closedBox", Command::kClosedBox},
};

}  // namespace

CJSDispatch::CJSDispatch(IJSDispatch& owner, std::function<bool(std::string_view)> trusted)
    : m_owner(owner), m_trusted(std::move(trusted)) {}

std::optional<int> CJSDispatch::GetIDsOfNames(std::string_view name) {
    if (EqualsAsciiNoCase(name, "WD_JAPI")) return DISPID_WD_JAPI;
    if (EqualsAsciiNoCase(name, "API_close")) return DISPID_API_CLOSE;
    return std::nullopt;
}

CJSDispatch::Result CJSDispatch::Call(std::string_view name, const std::vector<Arg>& args,
                                      std::string_view origin) {
    auto dispid = GetIDsOfNames(name);
    if (!dispid) return {true, std::nullopt};
    return Invoke(*dispid, args, origin);
}

CJSDispatch::Result CJSDispatch::Invoke(int dispid, const std::vector<Arg>& args,
                                        std::string_view origin) {
    Result result;
    const bool trusted = m_trusted && m_trusted(origin);
    if (dispid == DISPID_API_CLOSE) {
        if (trusted) m_owner.OnApiClose();
        return result;
    }
    if (dispid != DISPID_WD_JAPI) return {true, std::nullopt};

    // Two arguments are a command and its parameter; any other count names the
    // command last and gives no parameter.
    std::string command, parameter;
    if (args.size() == 2) {
        command = args[0].value_or("");
        parameter = args[1].value_or("");
    } else if (!args.empty()) {
        command = args.back().value_or("");
    }
    RunCommand(command, std::move(parameter), result, trusted);
    return result;
}

void CJSDispatch::RunCommand(std::string_view command, std::string parameter, Result& result,
                             bool trusted) {
    for (const auto& [name, which] : kCommands) {
        if (command.find(name) == std::string_view::npos) continue;
        if (which == Command::kGetApiVersion) {
            result.value.emplace(1, '1');
            return;
        }
        if (!trusted) return;
        switch (which) {
            case Command::kOpenGame: m_owner.OnOpenGame(std::move(parameter)); break;
            case Command::kShowBindBtn: m_owner.OnShowBindBtn(); break;
            case Command::kCloseBindPage: m_owner.OnCloseBindPage(std::move(parameter)); break;
            case Command::kAccountBindSuccess:
                m_owner.OnAccountBindSuccess(std::move(parameter));
                break;
            case Command::kAccountRegisterSuccess:
                m_owner.OnAccountRegisterSuccess(std::move(parameter));
                break;
            case Command::kShowIM: m_owner.OnShowIM(std::move(parameter)); break;
            case Command::kDialogBoxTopInfo:
                m_owner.OnDialogBoxTopInfo(std::move(parameter));
                break;
            case Command::kOpenPay: m_owner.OnOpenPay(std::move(parameter)); break;
            case Command::kClosedBox: m_owner.OnClosedBox(); break;
            case Command::kGetApiVersion: break;
        }
        return;
    }
}

}  // namespace zelvane
