#include "tray/NotificationText.h"

#include <glib.h>

namespace zelvane {
namespace {

constexpr gunichar kReplacement = 0xFFFD;
constexpr std::string_view kEllipsis = "…";

bool IsLineBreak(gunichar c) {
    return c == '\n' || c == '\r' || c == '\t' || c == 0x0B || c == 0x0C || c == 0x85 ||
           c == 0x2028 || c == 0x2029;
}

// C0, DEL and C1: nothing a name or a message means to show.
bool IsControl(gunichar c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// The characters that turn the writing direction of what follows: a name
// with U+202E in it would show the rest of the line backwards, and could
// make "gpj.exe" read as "exe.jpg".
bool IsDirectionControl(gunichar c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

void Append(std::string& out, gunichar c) {
    char buf[6];
    // At most 6 bytes, never negative.
    out.append(buf, static_cast<size_t>(g_unichar_to_utf8(c, buf)));
}

// The character at `p`, and how many bytes it takes; a byte that starts no
// well-formed character is U+FFFD, and the next one is looked at on its own.
gunichar CharAt(const char* p, const char* end, size_t* length) {
    *length = 1;
    if (*p == '\0') return 0;
    const gunichar c = g_utf8_get_char_validated(p, end - p);
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) return kReplacement;
    *length = static_cast<unsigned char>(g_utf8_skip[static_cast<unsigned char>(*p)]);
    return c;
}

}  // namespace

std::string PlainNotificationText(std::string_view text, size_t max_chars) {
    if (max_chars == 0) return {};
    // One more than fits tells that the text has to be cut.
    std::u32string kept;
    bool space = false;
    const char* end = text.data() + text.size();
    for (const char* p = text.data(); p < end && kept.size() <= max_chars;) {
        size_t length = 0;
        const gunichar c = CharAt(p, end, &length);
        p += length;
        if (IsLineBreak(c)) {
            // A run of them is one space, and none opens or ends the text.
            space = !kept.empty();
            continue;
        }
        if (IsControl(c) || IsDirectionControl(c)) continue;
        if (space) kept.push_back(' ');
        space = false;
        kept.push_back(c);
    }
    const bool cut = kept.size() > max_chars;
    if (cut) kept.resize(max_chars - 1);
    std::string out;
    for (char32_t c : kept) Append(out, c);
    if (cut) out += kEllipsis;
    return out;
}

std::string EscapeNotificationMarkup(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '\'': out += "&#39;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

NotificationText CleanNotificationText(std::string_view summary, std::string_view body,
                                       bool body_markup) {
    NotificationText text{PlainNotificationText(summary, kNotificationSummaryChars),
                          PlainNotificationText(body, kNotificationBodyChars)};
    if (body_markup) text.body = EscapeNotificationMarkup(text.body);
    return text;
}

}  // namespace zelvane
