/*
 * Writes cookies as tab-separated lines in the Netscape cookie-file layout, with an optional
 * eighth SameSite field, and reads such lines back. FormatCookieLines leaves out any cookie that
 * could not be read back as it was or that passes the size limits, and it stops after kMaxCookies
 * kept cookies. ParseCookieLines skips comment lines, lines with the wrong field count, unknown
 * policies and bad expiry numbers.
 */
#include "net/HttpCookie.h"

#include <charconv>
#include <optional>

namespace zelvane {
namespace {

constexpr std::string_view kHttpOnlyPrefix = "#HttpOnly_";

bool Writable(const std::string& field) {
    // A tab or line break inside a field would split it into extra fields or lines when it is read
    // back.
    return field.find_first_of("\t\r\n") == std::string::npos;
}

// Always yields at least one field: "" gives one empty field, and "a\t" gives "a" and "".
std::vector<std::string_view> SplitTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const size_t tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) return fields;
        line.remove_prefix(tab + 1);
    }
}

const char* SameSiteName(CookieSameSite policy) {
    switch (policy) {
        case CookieSameSite::kNone: return "None";
        case CookieSameSite::kStrict: return "Strict";
        case CookieSameSite::kLax: break;
    }
    // Lax is also the fallback for any value outside the three cases.
    return "Lax";
}

std::optional<CookieSameSite> SameSiteOf(std::string_view name) {
    if (name == "None") return CookieSameSite::kNone;
    if (name == "Lax") return CookieSameSite::kLax;
    if (name == "Strict") return CookieSameSite::kStrict;
    return std::nullopt;
}

}  // namespace

std::string FormatCookieLines(const std::vector<HttpCookie>& cookies, CookieLineFields fields) {
    std::string out;
    size_t kept = 0;
    for (const HttpCookie& c : cookies) {
        // Only kept cookies count, so skipped ones do not use up the limit.
        if (kept == kMaxCookies) break;
        if (c.name.empty() || c.domain.empty() || !Writable(c.domain) || !Writable(c.path) ||
            !Writable(c.name) || !Writable(c.value) ||
            c.name.size() + c.value.size() > kMaxCookieBytes ||
            c.name.size() + c.value.size() + c.domain.size() + c.path.size() >
                kMaxCookieLineBytes - 64) {
            continue;
        }
        ++kept;
        if (c.http_only) out += kHttpOnlyPrefix;
        out += c.domain;
        // The subdomain flag follows from the domain's leading dot; the parser never reads it back
        // and keeps the domain as written.
        out += c.domain.front() == '.' ? "\tTRUE\t" : "\tFALSE\t";
        // An empty path is written as "/", so it reads back as "/".
        out += c.path.empty() ? "/" : c.path;
        out += c.secure ? "\tTRUE\t" : "\tFALSE\t";
        // A negative expiry is written as 0, a session cookie.
        out += std::to_string(c.expires < 0 ? 0 : c.expires);
        out += '\t' + c.name + '\t' + c.value;
        if (fields == CookieLineFields::kWithSameSite) {
            out += '\t';
            out += SameSiteName(c.same_site);
        }
        out += '\n';
    }
    return out;
}

std::vector<HttpCookie> ParseCookieLines(std::string_view text) {
    std::vector<HttpCookie> cookies;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        HttpCookie c;
        // This is checked before the comment test because the prefix itself starts with '#'.
        if (line.substr(0, kHttpOnlyPrefix.size()) == kHttpOnlyPrefix) {
            c.http_only = true;
            line.remove_prefix(kHttpOnlyPrefix.size());
        } else if (!line.empty() && line.front() == '#') {
            continue;
        }
        const std::vector<std::string_view> f = SplitTabs(line);
        // An empty line gives one field and is dropped here, as is a line without a domain or
        // name.
        if ((f.size() != 7 && f.size() != 8) || f[0].empty() || f[5].empty()) continue;
        if (f.size() == 8) {
            const std::optional<CookieSameSite> policy = SameSiteOf(f[7]);
            if (!policy) continue;
            c.same_site = *policy;
        }
        int64_t expires = 0;
        if (std::from_chars(f[4].data(), f[4].data() + f[4].size(), expires).ec != std::errc{}) {
            continue;
        }
        c.domain = f[0];
        c.path = f[2];
        // Any value other than "TRUE" reads as not secure.
        c.secure = f[3] == "TRUE";
        c.expires = expires;
        c.name = f[5];
        c.value = f[6];
        cookies.push_back(std::move(c));
    }
    return cookies;
}

}  // namespace zelvane
