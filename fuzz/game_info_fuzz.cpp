// "OpenGame"'s parameter as a page may send it: the split never loses or
// invents a byte, and the address never holds a bar.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "browser/SplitGameInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const zelvane::GameInfo info = zelvane::SplitGameInfo(text);
    const size_t bars = static_cast<size_t>(std::count(text.begin(), text.end(), '|'));
    std::string joined = info.address;
    if (bars == 1) joined += "|" + info.server_name;
    if (bars >= 2) joined += "|" + info.ignored + "|" + info.server_name;
    if (joined != text) std::abort();
    if (bars > 0 && info.address.find('|') != std::string::npos) std::abort();
    if (bars >= 2 && info.ignored.find('|') != std::string::npos) std::abort();
    return 0;
}
