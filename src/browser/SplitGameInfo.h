#pragma once

#include <string>
#include <string_view>

#include "seam/Launcher.h"

namespace zelvane {

// "address|id|server name": the first two bars split the text; whatever follows
// the second bar, bars included, is the server name.
GameInfo SplitGameInfo(std::string_view parameter);

}  // namespace zelvane
