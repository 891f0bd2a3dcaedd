#include "base/Text.h"

namespace zelvane {

bool EqualsAsciiNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::string CutUtf8(std::string_view text, size_t max_chars) {
    size_t chars = 0;
    size_t i = 0;
    while (i < text.size()) {
        if (chars == max_chars) return std::string(text.substr(0, i));
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t len = c < 0x80           ? 1
                     : (c >> 5) == 0x6  ? 2
                     : (c >> 4) == 0xE  ? 3
                     : (c >> 3) == 0x1E ? 4
                                        : 1;
        // A broken sequence counts its lead byte as one character.
        size_t j = 1;
        while (j < len && i + j < text.size() &&
               (static_cast<unsigned char>(text[i + j]) & 0xC0) == 0x80) {
            ++j;
        }
        i += j;
        ++chars;
    }
    return std::string(text);
}

namespace {

struct Utf8Run {
    size_t length;  // bytes taken
    bool valid;     // false: `length` bytes form one maximal ill-formed part
};

// The UTF-8 sequence at `pos`, checked against the table of well-formed byte
// sequences of the Unicode standard.
Utf8Run SequenceAt(std::string_view s, size_t pos) {
    auto lead = static_cast<unsigned char>(s[pos]);
    if (lead < 0x80) return {1, true};
    size_t need = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 3;
        if (lead == 0xE0) lo = 0xA0;  // no overlong forms
        if (lead == 0xED) hi = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 4;
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
        return {1, false};
    }
    size_t have = 1;
    while (have < need && pos + have < s.size()) {
        auto c = static_cast<unsigned char>(s[pos + have]);
        if (c < (have == 1 ? lo : 0x80) || c > (have == 1 ? hi : 0xBF)) break;
        ++have;
    }
    return {have, have == need};
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
    for (size_t pos = 0; pos < bytes.size();) {
        const Utf8Run run = SequenceAt(bytes, pos);
        if (!run.valid) return false;
        pos += run.length;
    }
    return true;
}

std::string ValidUtf8(std::string_view bytes) {
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string text;
    text.reserve(bytes.size());
    size_t pos = 0;
    while (pos < bytes.size()) {
        const Utf8Run run = SequenceAt(bytes, pos);
        text.append(run.valid ? bytes.substr(pos, run.length) : kReplacement);
        pos += run.length;
    }
    return text;
}

std::string OutsideText(std::string_view bytes, size_t max_chars) {
    // No character takes more than four bytes, and an ill-formed part that
    // becomes one U+FFFD takes at least one.
    if (bytes.size() / 4 > max_chars) bytes = bytes.substr(0, max_chars * 4);
    return CutUtf8(ValidUtf8(bytes), max_chars);
}

}  // namespace zelvane
