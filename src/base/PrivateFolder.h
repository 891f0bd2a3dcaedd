#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace zelvane {

// The folders `parts` below `home`, one inside the other, made the player's
// alone: a missing one is made 0700, and one of the player's that others can
// open is closed to them. `home` is one of the user's base folders; it is made
// when missing (0700, as the XDG rules ask) and may be a link of the user's
// choosing. Each part is opened without following a link, from the folder
// above it, and must be a folder of the player's (the effective user's): a
// link, a file or another user's folder gives an empty result and `refused`
// the path of that part, and nothing is made or changed in it or below it.
// The path of the last part otherwise.
std::string MakePrivateFolders(const std::string& home,
                               std::initializer_list<std::string_view> parts, std::string& refused);

}  // namespace zelvane
