#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelvane {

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

    bool operator==(const HttpCookie&) const = default;
};

// The cookies as lines of the Netscape cookie-file format, which libcurl reads
// as well: one line each, "#HttpOnly_" before the domain of an HTTP-only one.
// A cookie with a tab or a line break in a field, or without a name or domain,
// is left out, since it could not be read back as it was.
std::string FormatCookieLines(const std::vector<HttpCookie>& cookies);
// Reads such lines back; lines that are not cookies are skipped.
std::vector<HttpCookie> ParseCookieLines(std::string_view text);

}  // namespace zelvane
