/*
 * These are the text helpers for the dev portal's pages. NextUtf8 and ForEachChar walk UTF-8
 * input, and HtmlEscape and JsonString build on them so that each malformed byte comes out as
 * U+FFFD. PercentDecode underlies ParseQuery. IsPlainHost screens Host header values. RenderPage
 * fills "{{kind:name}}" placeholders using the escapers and a file lookup.
 */
#include "PageText.h"

#include <cstdint>
#include <stdexcept>

namespace devportal {
namespace {

// Emitted, together with code 0xFFFD, once for each byte that starts no valid sequence.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence at the start of `text` and its code
// point, or length 0 for a byte that starts none (stray continuation bytes,
// overlong forms, surrogates, values above U+10FFFF, cut sequences).
struct Utf8Char {
    size_t length;
    char32_t code;
};

// The text must be non-empty, because byte(0) is read unchecked; ForEachChar only calls this on
// non-empty text.
Utf8Char NextUtf8(std::string_view text) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(0);
    if (lead < 0x80) return {1, lead};
    size_t length;
    char32_t code;
    char32_t min;
    // The lead byte fixes the length and the payload bits. For example, E4 B8 AD gives 4, then
    // (4<<6)|0x38=0x138, then (0x138<<6)|0x2D=0x4E2D. That is at least 0x800, so it is accepted
    // with length 3.
    if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07, min = 0x10000;
    } else {
        return {0, 0};
    }
    if (text.size() < length) return {0, 0};
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return {0, 0};
        code = (code << 6) | (byte(i) & 0x3F);
    }
    // The minimum rejects overlong forms, for example C0 80 decodes to 0, which is below 0x80.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {0, 0};
    return {length, code};
}

// Calls `ascii(c)` for each ASCII byte and `other(bytes, code)` for each
// other character; bytes that are not UTF-8 arrive as U+FFFD.
template <typename Ascii, typename Other>
void ForEachChar(std::string_view text, Ascii ascii, Other other) {
    while (!text.empty()) {
        Utf8Char c = NextUtf8(text);
        if (c.length == 0) {
            other(kReplacement, char32_t{0xFFFD});
            // Skipping only one byte lets the next byte start a fresh sequence, so each bad byte
            // gets its own replacement.
            text.remove_prefix(1);
        } else if (c.length == 1) {
            ascii(text[0]);
            text.remove_prefix(1);
        } else {
            other(text.substr(0, c.length), c.code);
            text.remove_prefix(c.length);
        }
    }
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void AppendUnicodeEscape(std::string& out, unsigned value) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

}  // namespace

std::string HtmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    ForEachChar(
        text,
        [&](char c) {
            switch (c) {
                case '&': out += "&amp;"; break;
                case '<': out += "&lt;"; break;
                case '>': out += "&gt;"; break;
                case '"': out += "&quot;"; break;
                case '\'': out += "&#39;"; break;
                default: out += c;
            }
        },
        [&](std::string_view bytes, char32_t) { out += bytes; });
    return out;
}

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    out.reserve(text.size() + 2);
    ForEachChar(
        text,
        [&](char c) {
            switch (c) {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                case '<':
                case '>':
                case '&':
                case '\'': AppendUnicodeEscape(out, static_cast<unsigned char>(c)); break;
                default:
                    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                        AppendUnicodeEscape(out, static_cast<unsigned char>(c));
                    else
                        out += c;
            }
        },
        [&](std::string_view bytes, char32_t code) {
            // Line and paragraph separators end a statement in older script
            // engines even inside a string literal.
            if (code == 0x2028 || code == 0x2029)
                AppendUnicodeEscape(out, static_cast<unsigned>(code));
            else
                out += bytes;
        });
    out += '"';
    return out;
}

std::string PercentDecode(std::string_view text, bool plus_is_space) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Both hex digits must exist before the end, so a trailing "%4" is copied literally. "%41"
        // becomes 'A', and i += 2 plus the loop step consume all three characters.
        if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
            HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else if (c == '+' && plus_is_space) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> ParseQuery(std::string_view query) {
    std::vector<std::pair<std::string, std::string>> pairs;
    while (!query.empty()) {
        // Empty items from "&&" or a trailing "&" are skipped. Only the first '=' splits, so
        // "a=b=c" gives the value "b=c", and an item with no '=' gets an empty value.
        size_t end = query.find('&');
        std::string_view item = query.substr(0, end);
        query = end == std::string_view::npos ? std::string_view{} : query.substr(end + 1);
        if (item.empty()) continue;
        size_t equals = item.find('=');
        std::string_view key = item.substr(0, equals);
        std::string_view value =
            equals == std::string_view::npos ? std::string_view{} : item.substr(equals + 1);
        pairs.emplace_back(PercentDecode(key, true), PercentDecode(value, true));
    }
    return pairs;
}

bool IsPlainHost(std::string_view host) {
    // Anything longer than 255 bytes is refused outright.
    if (host.empty() || host.size() > 255) return false;
    std::string_view name = host;
    std::string_view port;
    // Inside the brackets only hex digits, ':' and '.' may appear, and their arrangement is not
    // checked. Anything after ']' must be ":port".
    if (host.front() == '[') {
        size_t close = host.find(']');
        if (close == std::string_view::npos) return false;
        for (char c : host.substr(1, close - 1)) {
            if (HexValue(c) < 0 && c != ':' && c != '.') return false;
        }
        name = host.substr(0, close + 1);
        std::string_view rest = host.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return false;
            port = rest.substr(1);
            if (port.empty()) return false;
        }
    } else {
        // The first colon splits name from port, so "a:b:c" leaves "b:c" as the port, which the
        // digit check then refuses.
        size_t colon = host.find(':');
        if (colon != std::string_view::npos) {
            name = host.substr(0, colon);
            port = host.substr(colon + 1);
            if (port.empty()) return false;
        }
        if (name.empty()) return false;
        for (char c : name) {
            bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '-';
            if (!ok) return false;
        }
    }
    // The port may be at most five characters, all decimal digits.
    if (port.size() > 5) return false;
    for (char c : port) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

std::string RenderPage(std::string_view page, const PageValues& values, const FileLookup& files) {
    std::string out;
    out.reserve(page.size() + 1024);
    while (true) {
        // Text up to each "{{" is copied unchanged. The inner part splits at its first colon, so
        // "{{h:uid}}" has kind "h" and name "uid".
        size_t open = page.find("{{");
        out += page.substr(0, open);
        if (open == std::string_view::npos) break;
        size_t close = page.find("}}", open + 2);
        if (close == std::string_view::npos)
            throw std::logic_error("page has an unclosed placeholder");
        std::string_view inner = page.substr(open + 2, close - open - 2);
        size_t colon = inner.find(':');
        std::string_view kind = inner.substr(0, colon);
        std::string_view name =
            colon == std::string_view::npos ? std::string_view{} : inner.substr(colon + 1);
        if (kind == "inc") {
            // An "inc" placeholder with no lookup function throws just like an unknown file.
            std::optional<std::string_view> file = files ? files(name) : std::nullopt;
            if (!file)
                throw std::logic_error("page includes an unknown file: " + std::string(name));
            out += *file;
        } else {
            // The value is looked up before the kind is checked, so an unknown kind naming a
            // missing value is reported as an unknown value.
            auto value = values.find(name);
            if (value == values.end())
                throw std::logic_error("page asks for an unknown value: " + std::string(inner));
            if (kind == "h")
                out += HtmlEscape(value->second);
            else if (kind == "j")
                out += JsonString(value->second);
            else
                throw std::logic_error("page has an unknown placeholder: " + std::string(inner));
        }
        // Moving past "}}" means substituted values and included files are never rescanned, so a
        // "{{" inside them stays literal.
        page.remove_prefix(close + 2);
    }
    return out;
}

}  // namespace devportal
