// "ShowIM"'s text as a page may send it: the seven fields are the text's
// first bar-ended pieces, in order, none holding a bar.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "service/ServiceText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto fields = zelvane::SplitServiceText(text);
    if (text.find('|') == std::string_view::npos) {
        if (fields) std::abort();
        return 0;
    }
    if (!fields) std::abort();
    std::string_view rest = text;
    for (const std::string& field : *fields) {
        const size_t bar = rest.find('|');
        if (bar == std::string_view::npos) {
            if (!field.empty()) std::abort();
            continue;
        }
        if (field != rest.substr(0, bar)) std::abort();
        rest.remove_prefix(bar + 1);
    }
    return 0;
}
