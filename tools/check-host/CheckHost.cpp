// zelvane-check-host NAME VALUE [NAME VALUE]...
//
// Checks a release's host settings with the rule the client reads them with
// (net/HostSetting.h), before `make deb` configures anything: a package whose
// static.ini names a host the client ignores would start with no portal, and
// nobody would know why until a player did. An empty value is fine: the
// package then names no such host. Every bad value is named on standard error,
// and the exit status is 1 when there was one, 2 on a wrong command line.
#include <cstdio>
#include <string>
#include <string_view>

#include "net/HostSetting.h"

namespace {

// The value as it can be read in a message: quoted, with every byte that is
// not printable ASCII written as \xNN, so that a line break or an escape in
// it shows instead of acting.
std::string Shown(std::string_view value) {
    std::string out = "'";
    for (unsigned char c : value) {
        if (c < 0x20 || c >= 0x7F || c == '\\' || c == '\'') {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "'";
}

bool MayBeInAHostSetting(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == ':' ||
           c == '[' || c == ']' || c == '/';
}

// Why a value that is not a host setting is not one, as far as a short
// sentence can tell; the rule itself is IsHostSettingValue.
std::string Why(std::string_view value) {
    for (char c : value) {
        if (!MayBeInAHostSetting(c)) {
            return "it has a character no host setting has (" + Shown(std::string_view(&c, 1)) +
                   ")";
        }
    }
    if (value.ends_with(":80") && !value.starts_with(zelvane::kHttpsPrefix)) {
        return "port 80 is http's own: leave it out";
    }
    if (value.ends_with(":443") && value.starts_with(zelvane::kHttpsPrefix)) {
        return "port 443 is https's own: leave it out";
    }
    if (value.ends_with('.')) return "a host name ends without a dot";
    return "it is not in the form a page reports as its origin";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc % 2 != 1) {
        std::fprintf(stderr, "usage: zelvane-check-host NAME VALUE [NAME VALUE]...\n");
        return 2;
    }
    int bad = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view value = argv[i + 1];
        if (value.empty() || zelvane::IsHostSettingValue(value)) continue;
        ++bad;
        std::fprintf(stderr, "%s=%s is not a host setting: %s.\n", argv[i], Shown(value).c_str(),
                     Why(value).c_str());
    }
    if (bad == 0) return 0;
    std::fprintf(stderr,
                 "A host setting is host[:port] for http or https://host[:port] for https:\n"
                 "a lower-case host name without a trailing dot, an IPv4 address of four\n"
                 "decimal parts up to 255, or an IPv6 address in brackets in its shortest\n"
                 "lower-case form; a port from 0 to 65535 without leading zeros, never the\n"
                 "scheme's own (80 for http, 443 for https).\n");
    return 1;
}
