#include "browser/SplitGameInfo.h"

#include "base/Text.h"

namespace zelvane {

// A text without a bar is all address; "a|S" gives server name S and no id, and "a|7|S" gives id
// 7.
GameInfo SplitGameInfo(std::string_view parameter) {
    GameInfo info{std::string(parameter), {}, {}};
    size_t first = parameter.find('|');
    if (first == std::string_view::npos) return info;
    info.address = std::string(parameter.substr(0, first));
    std::string_view rest = parameter.substr(first + 1);
    size_t second = rest.find('|');
    if (second == std::string_view::npos) {
        info.server_name = OutsideText(rest, kMaxServerNameChars);
        return info;
    }
    info.ignored = std::string(rest.substr(0, second));
    info.server_name = OutsideText(rest.substr(second + 1), kMaxServerNameChars);
    return info;
}

}  // namespace zelvane
