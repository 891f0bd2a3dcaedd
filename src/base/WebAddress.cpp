#include "base/WebAddress.h"

#include <glib.h>

#include <cstring>
#include <memory>

namespace zelvane {

std::string WebAddress::Authority() const {
    return port < 0 ? host : host + ":" + std::to_string(port);
}

std::string WebAddress::Origin() const {
    return scheme + "://" + Authority();
}

namespace {

// Control characters and spaces never belong in a host, and at either end
// they would be trimmed away by the relaxed parse: such an address is refused
// rather than read as something else.
bool HasStrayBlanks(std::string_view url) {
    for (char c : url) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
    }
    return !url.empty() && (url.front() == ' ' || url.back() == ' ');
}

}  // namespace

std::optional<WebAddress> ParseWebAddress(std::string_view url) {
    if (HasStrayBlanks(url)) return std::nullopt;
    const std::string text(url);
    // Relaxed and still encoded, as a browser takes an address: a game or pay
    // address with a stray "%" or "|" in its query is still one it would load.
    const auto flags = static_cast<GUriFlags>(G_URI_FLAGS_PARSE_RELAXED | G_URI_FLAGS_ENCODED);
    std::unique_ptr<GUri, decltype(&g_uri_unref)> uri(g_uri_parse(text.c_str(), flags, nullptr),
                                                      &g_uri_unref);
    if (!uri) return std::nullopt;
    const char* scheme = g_uri_get_scheme(uri.get());
    const char* host = g_uri_get_host(uri.get());
    if (!scheme || !host || !*host || std::strchr(host, ' ')) return std::nullopt;
    WebAddress address;
    std::unique_ptr<char, decltype(&g_free)> lower_scheme(g_ascii_strdown(scheme, -1), &g_free);
    address.scheme = lower_scheme.get();
    if (address.scheme != "http" && address.scheme != "https") return std::nullopt;
    std::unique_ptr<char, decltype(&g_free)> lower_host(g_ascii_strdown(host, -1), &g_free);
    address.host = lower_host.get();
    // GUri gives an IPv6 address without its brackets.
    if (address.host.find(':') != std::string::npos) address.host = "[" + address.host + "]";
    address.port = g_uri_get_port(uri.get());
    if (address.port == (address.scheme == "http" ? 80 : 443)) address.port = -1;
    return address;
}

std::string OriginOf(std::string_view url) {
    const auto address = ParseWebAddress(url);
    return address ? address->Origin() : std::string();
}

}  // namespace zelvane
