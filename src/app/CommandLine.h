#pragma once

#include <string>
#include <vector>

namespace zelvane {

enum class StartMode {
    kNormal = 0,
    kHidden = 1,  // "-hh": only the notification icon and the boss key
};

// The command-line text: the arguments (without the program name) joined by
// single blanks, an empty argument or one holding white space in double quotes,
// white space trimmed at both ends. A lone argument is the text itself, trimmed.
std::string CommandLineText(const std::vector<std::string>& args);

// Hidden only when the whole trimmed text is exactly "-hh".
StartMode StartModeFromArgs(const std::vector<std::string>& args);

}  // namespace zelvane
