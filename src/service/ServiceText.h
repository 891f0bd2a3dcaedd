#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace zelvane {

// The seven customer-service fields of a "ShowIM" text.
using ServiceData = std::array<std::string, 7>;

// Splits "f0|f1|...|f6|": each field is ended by a "|"; once no "|" is left the
// remaining fields are empty, and text after the last "|" is not used. None for
// a text without any "|", which starts nothing.
std::optional<ServiceData> SplitServiceText(std::string_view text);

// The texts the plug-in hands back are addresses (setlnk's chat link, and what
// its notification says, for instance that link). Browsers and servers take
// addresses of about two thousand characters everywhere; a longer one is no
// address of a chat page.
inline constexpr size_t kServiceLinkChars = 2048;
// The most bytes of a plug-in's text the client copies: four bytes for each
// character of the longest link and one more, so a text cut here is still
// known to be too long to be a link.
inline constexpr size_t kPluginTextBytes = 4 * (kServiceLinkChars + 1);

// The plug-in's NUL-terminated text, copied up to kPluginTextBytes: a text of
// any length costs no more. Null gives an empty text.
std::string CopyPluginText(const char* text);

}  // namespace zelvane
