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

// The bytes as UTF-8 text: well-formed sequences are kept as they are (zero
// bytes included), and each maximal ill-formed part is replaced by one U+FFFD,
// as browsers and the Unicode standard do. Surrogates, overlong forms and code
// points past U+10FFFF are ill-formed. Every text from outside the program goes
// through here (or OutsideText) before anything else sees it: GTK, Pango and
// the accessibility bus take only valid UTF-8, and the bus ends the process on
// anything else.
std::string ValidUtf8(std::string_view bytes);
bool IsValidUtf8(std::string_view bytes);

// Outside text with a limit: valid UTF-8 (ValidUtf8) of at most `max_chars`
// characters. Only the bytes that can make up those characters are looked at,
// so a huge text costs no more than a short one.
std::string OutsideText(std::string_view bytes, size_t max_chars);

}  // namespace zelvane
