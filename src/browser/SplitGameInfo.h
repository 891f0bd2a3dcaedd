#pragma once

#include <string>
#include <string_view>

namespace zelvane {

struct GameInfo {
    std::string address;
    std::string ignored;
    std::string server_name;
};

// "address|id|server name": the first two bars split the text; whatever follows
// the second bar, bars included, is the server name.
GameInfo SplitGameInfo(std::string_view parameter);

}  // namespace zelvane
