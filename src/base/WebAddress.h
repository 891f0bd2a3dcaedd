#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zelvane {

// An absolute http or https address that names a host: the only kind of
// address the client loads, trusts by origin or hands to another program.
struct WebAddress {
    std::string scheme;  // "http" or "https"
    std::string host;    // lower case; an IPv6 address in brackets
    int port = -1;       // -1 when the address uses the scheme's own port

    // "host[:port]", the port left out when it is the scheme's own.
    std::string Authority() const;
    // "scheme://host[:port]", as a page reports its origin.
    std::string Origin() const;
};

// Every address of the client is read here. A user name or password in the
// address is dropped; anything that is not http or https, or has no host,
// gives nothing.
std::optional<WebAddress> ParseWebAddress(std::string_view url);

inline bool IsWebAddress(std::string_view url) {
    return ParseWebAddress(url).has_value();
}

// The origin of a web address; empty for anything else. Pages are trusted by
// this origin.
std::string OriginOf(std::string_view url);

}  // namespace zelvane
