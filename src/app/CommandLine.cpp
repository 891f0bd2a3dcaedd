#include "app/CommandLine.h"

namespace zelvane {
namespace {

constexpr const char* kSpace = " \t\n\v\f\r";

std::string Trim(const std::string& text) {
    size_t begin = text.find_first_not_of(kSpace);
    if (begin == std::string::npos) return {};
    size_t end = text.find_last_not_of(kSpace);
    return text.substr(begin, end - begin + 1);
}

}  // namespace

std::string CommandLineText(const std::vector<std::string>& args) {
    // A lone argument stands for the whole text, blanks around it included, as
    // a launcher passing one string would give it.
    if (args.size() == 1) return Trim(args[0]);
    std::string text;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) text += ' ';
        // An empty argument or one with blanks is still an argument: written
        // quoted, it can never trim away into a bare "-hh".
        const bool quote = args[i].empty() || args[i].find_first_of(kSpace) != std::string::npos;
        text += quote ? '"' + args[i] + '"' : args[i];
    }
    return Trim(text);
}

StartMode StartModeFromArgs(const std::vector<std::string>& args) {
    return CommandLineText(args) == "-hh" ? StartMode::kHidden : StartMode::kNormal;
}

}  // namespace zelvane
