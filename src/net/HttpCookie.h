#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelvane {

// When a browser sends a cookie along with a request another site started.
enum class CookieSameSite {
    kNone,    // always
    kLax,     // with the top-level navigations only; what a cookie without a policy gets
    kStrict,  // never
};

// One cookie of the player's session, as a browser engine keeps it.
struct HttpCookie {
    // A leading dot: the domain and its subdomains; otherwise that host only.
    std::string domain;
    std::string path = "/";
    std::string name;
    std::string value;
    bool secure = false;
    bool http_only = false;
    // Seconds since the epoch; 0 for a cookie that ends with the session.
    int64_t expires = 0;
    CookieSameSite same_site = CookieSameSite::kLax;

    bool operator==(const HttpCookie&) const = default;
};

// How many fields a cookie line has.
enum class CookieLineFields {
    // The seven of the Netscape cookie-file format, as libcurl reads them;
    // libcurl knows no SameSite and refuses a line with more.
    kNetscape,
    // An eighth with the SameSite policy ("None", "Lax" or "Strict"), for a
    // browser engine, which must not lose it.
    kWithSameSite,
};

// What a browser keeps, and so what the portal's session can sensibly hold:
// browsers refuse a cookie whose name and value pass 4096 bytes, and keep a
// few thousand cookies in all. The session handed from the launcher's engine
// to the game view host and the heartbeat is cut to these, so a portal that
// sets more cannot make either carry an unbounded set.
inline constexpr size_t kMaxCookieBytes = 4096;
inline constexpr size_t kMaxCookies = 3000;
// A line carries, besides name and value, a domain (253 bytes at most), a path
// and short fields; a path past the rest of this is no path a page uses.
inline constexpr size_t kMaxCookieLineBytes = 2 * kMaxCookieBytes;
// The most a whole set of lines takes.
inline constexpr size_t kMaxCookieSetBytes = kMaxCookies * kMaxCookieLineBytes;

// The cookies as lines of the Netscape cookie-file format: one line each,
// "#HttpOnly_" before the domain of an HTTP-only one. A cookie with a tab or a
// line break in a field, or without a name or domain, is left out, since it
// could not be read back as it was; so is one whose name and value pass
// kMaxCookieBytes or whose line passes kMaxCookieLineBytes. Only the first
// kMaxCookies cookies that are kept make lines.
std::string FormatCookieLines(const std::vector<HttpCookie>& cookies,
                              CookieLineFields fields = CookieLineFields::kNetscape);
// Reads lines of either kind back; a line of seven fields has the policy of a
// cookie that set none (Lax). Lines that are not cookies are skipped.
std::vector<HttpCookie> ParseCookieLines(std::string_view text);

}  // namespace zelvane
