#pragma once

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

// The cookies as lines of the Netscape cookie-file format: one line each,
// "#HttpOnly_" before the domain of an HTTP-only one. A cookie with a tab or a
// line break in a field, or without a name or domain, is left out, since it
// could not be read back as it was.
std::string FormatCookieLines(const std::vector<HttpCookie>& cookies,
                              CookieLineFields fields = CookieLineFields::kNetscape);
// Reads lines of either kind back; a line of seven fields has the policy of a
// cookie that set none (Lax). Lines that are not cookies are skipped.
std::vector<HttpCookie> ParseCookieLines(std::string_view text);

}  // namespace zelvane
