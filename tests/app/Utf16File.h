#pragma once

#include <string>
#include <string_view>

namespace zelvane::testing {

// A file as a Windows editor saves "Unicode" text: UTF-16LE after a byte-order
// mark. Code units are written as given, so a test can put in a lone surrogate.
inline std::string Utf16LeFile(std::u16string_view text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

}  // namespace zelvane::testing
