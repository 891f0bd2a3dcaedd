// "OpenGame"'s parameter as a page may send it: the split never loses or
// invents a byte of the address or the ignored field, the address never holds
// a bar, and the server's name is the rest, valid UTF-8 within its limit.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/Text.h"
#include "browser/SplitGameInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const zelvane::GameInfo info = zelvane::SplitGameInfo(text);
    const size_t bars = static_cast<size_t>(std::count(text.begin(), text.end(), '|'));
    std::string head = info.address;
    if (bars >= 2) head += "|" + info.ignored;
    if (bars >= 1) head += "|";
    if (!text.starts_with(head)) std::abort();
    const std::string_view rest = bars == 0 ? std::string_view() : text.substr(head.size());
    if (bars == 0 && info.address != text) std::abort();
    if (info.server_name != zelvane::OutsideText(rest, zelvane::kMaxServerNameChars)) std::abort();
    if (!zelvane::IsValidUtf8(info.server_name)) std::abort();
    if (bars > 0 && info.address.find('|') != std::string::npos) std::abort();
    if (bars >= 2 && info.ignored.find('|') != std::string::npos) std::abort();
    return 0;
}
