/*
 * Percent-encodes a string byte by byte and keeps only the unreserved characters.
 */
#include "net/UrlEncode.h"

namespace zelvane {
namespace {

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

}  // namespace

std::string PercentEncode(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The worst case, where every byte is escaped, takes three bytes per input byte.
    out.reserve(value.size() * 3);
    for (char ch : value) {
        // Unsigned, so that bytes above 0x7F split into two 0–15 indexes: 0xE4 becomes "%E4".
        auto c = static_cast<unsigned char>(ch);
        if (IsUnreserved(c)) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

}  // namespace zelvane
