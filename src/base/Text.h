#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zelvane {

// Equal but for the case of ASCII letters: the rule for names in static.ini
// and for the members of window.external.
bool EqualsAsciiNoCase(std::string_view a, std::string_view b);

// The first `max_chars` characters of UTF-8 `text`, never cutting one in two.
// A broken sequence counts its lead byte as one character.
std::string CutUtf8(std::string_view text, size_t max_chars);

}  // namespace zelvane
