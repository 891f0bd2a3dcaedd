#include "browser/CJSDispatch.h"

#include "base/Text.h"

namespace zelvane {
namespace {

using Kind = PageCommand::Kind;

// The version question, answered here for any page; every other entry is a
// command handed to the window.
struct CommandEntry {
    std::string_view name;
    std::optional<Kind> kind;
};

constexpr CommandEntry Entry(Kind kind) {
    return {PageCommandName(kind), kind};
}

// Walked in order; the first name found anywhere in the command wins, so a
// command that names two entries runs the earlier one.
constexpr CommandEntry kCommands[] = {
    {"getApiVersion", std::nullopt},
    Entry(Kind::kOpenGame),
    Entry(Kind::kShowBindBtn),
    Entry(Kind::kCloseBindPage),
    Entry(Kind::kAccountBindSuccess),
    Entry(Kind::kAccountRegisterSuccess),
    Entry(Kind::kShowIM),
    Entry(Kind::kDialogBoxTopInfo),
    Entry(Kind::kOpenPay),
    Entry(Kind::kClosedBox),
};

// These take no parameter, whatever the page sent with them.
bool TakesParameter(Kind kind) {
    return kind != Kind::kShowBindBtn && kind != Kind::kClosedBox && kind != Kind::kApiClose;
}

}  // namespace

CJSDispatch::CJSDispatch(PageCommandHandler owner, std::function<bool(std::string_view)> trusted)
    : m_owner(std::move(owner)), m_trusted(std::move(trusted)) {}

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
        if (trusted) Hand(Kind::kApiClose, {});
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
    for (const auto& [name, kind] : kCommands) {
        if (command.find(name) == std::string_view::npos) continue;
        if (!kind) {
            result.value.emplace(1, '1');
        } else if (trusted) {
            Hand(*kind, std::move(parameter));
        }
        return;
    }
}

void CJSDispatch::Hand(Kind kind, std::string parameter) {
    if (!m_owner) return;
    if (!TakesParameter(kind)) parameter.clear();
    m_owner(PageCommand{kind, std::move(parameter)});
}

}  // namespace zelvane
