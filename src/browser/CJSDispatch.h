#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "seam/PageCommand.h"

namespace zelvane {

inline constexpr int DISPID_WD_JAPI = 1000;
inline constexpr int DISPID_API_CLOSE = 1001;

// What pages see as `window.external`: two methods, "WD_JAPI" (a command and
// an optional parameter) and "API_close". The object decides nothing itself; it
// decodes the call into one PageCommand and hands it to the hosting window.
class CJSDispatch {
public:
    // A script argument: a string, or nothing when it is missing or not a string.
    using Arg = std::optional<std::string>;

    struct Result {
        bool script_error = false;         // the page sees an exception
        std::optional<std::string> value;  // returned to the script; none = undefined
    };

    // `trusted` tells whether a page origin ("scheme://host[:port]") is one the
    // window is meant to show. Commands with an effect are honoured only from
    // such pages; "getApiVersion" answers everyone.
    CJSDispatch(PageCommandHandler owner, std::function<bool(std::string_view origin)> trusted);

    // The method name as the page wrote it; case does not matter. Unknown names
    // give no id.
    static std::optional<int> GetIDsOfNames(std::string_view name);

    // A call of `name` with its script arguments from a page of `origin`.
    Result Call(std::string_view name, const std::vector<Arg>& args, std::string_view origin);

    Result Invoke(int dispid, const std::vector<Arg>& args, std::string_view origin);

private:
    void RunCommand(std::string_view command, std::string parameter, Result& result, bool trusted);
    void Hand(PageCommand::Kind kind, std::string parameter);

    PageCommandHandler m_owner;
    std::function<bool(std::string_view)> m_trusted;
};

}  // namespace zelvane
