#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "seam/Launcher.h"

namespace zelvane {

// A server's name as the portal writes it ("双线1服 烈焰") is a handful of
// characters; the game window's title bar shows it after the game's name.
// A longer one is cut, so a page cannot make the title bar lay out megabytes.
inline constexpr size_t kMaxServerNameChars = 32;

// "address|id|server name": the first two bars split the text; whatever follows
// the second bar, bars included, is the server name, cut to
// kMaxServerNameChars.
GameInfo SplitGameInfo(std::string_view parameter);

}  // namespace zelvane
