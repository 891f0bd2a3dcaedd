/*
 * Splits the portal's service text into seven bar-ended fields, and copies plug-in texts with a
 * bounded length.
 */
#include "service/ServiceText.h"

#include <cstring>

namespace zelvane {

std::optional<ServiceData> SplitServiceText(std::string_view text) {
    if (text.find('|') == std::string_view::npos) return std::nullopt;
    ServiceData data;
    // Example: "a|b|c" gives "a" and "b"; "c" has no ending bar, so it and the rest stay empty.
    for (std::string& field : data) {
        const size_t bar = text.find('|');
        if (bar == std::string_view::npos) break;
        field = text.substr(0, bar);
        text.remove_prefix(bar + 1);
    }
    return data;
}

std::string CopyPluginText(const char* text) {
    if (!text) return {};
    return std::string(text, strnlen(text, kPluginTextBytes));
}

}  // namespace zelvane
