#include "app/CommandLine.h"

namespace zelvane {

std::string CommandLineText(const std::vector<std::string>& args) {
    std::string text;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) text += ' ';
        text += args[i];
    }
    constexpr const char* kSpace = " \t\n\v\f\r";
    size_t begin = text.find_first_not_of(kSpace);
    if (begin == std::string::npos) return {};
    size_t end = text.find_last_not_of(kSpace);
    return text.substr(begin, end - begin + 1);
}

StartMode StartModeFromArgs(const std::vector<std::string>& args) {
    return CommandLineText(args) == "-hh" ? StartMode::kHidden : StartMode::kNormal;
}

}  // namespace zelvane
