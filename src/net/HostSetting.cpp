#include "net/HostSetting.h"

#include <arpa/inet.h>

#include <cstdio>
#include <string>

namespace zelvane {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsLowerHex(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f');
}

// Decimal digits without a leading zero ("0" itself is fine) and at most `max`.
bool IsPlainNumber(std::string_view s, unsigned max) {
    if (s.empty() || s.size() > 5 || (s.size() > 1 && s.front() == '0')) return false;
    unsigned value = 0;
    for (char c : s) {
        if (!IsDigit(c)) return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value <= max;
}

// The browser reads a host whose last label is a number (decimal, or hex with
// "0x") as an IPv4 address, whatever the other labels are.
bool EndsInANumber(std::string_view host) {
    std::string_view last = host.substr(host.rfind('.') + 1);
    if (last.empty()) return false;
    if (last.size() >= 2 && last[0] == '0' && last[1] == 'x') {
        last.remove_prefix(2);
        for (char c : last) {
            if (!IsLowerHex(c)) return false;
        }
        return true;
    }
    for (char c : last) {
        if (!IsDigit(c)) return false;
    }
    return true;
}

bool IsDottedQuad(std::string_view host) {
    int parts = 0;
    for (;;) {
        size_t dot = host.find('.');
        if (!IsPlainNumber(host.substr(0, dot), 255) || ++parts > 4) return false;
        if (dot == std::string_view::npos) return parts == 4;
        host.remove_prefix(dot + 1);
    }
}

bool IsHostName(std::string_view host) {
    if (host.empty() || host.size() > 253 || host.front() == '-') return false;
    size_t label = 0;
    for (char c : host) {
        if (c == '.') {
            if (label == 0) return false;
            label = 0;
            continue;
        }
        if (!(IsDigit(c) || (c >= 'a' && c <= 'z') || c == '-') || ++label > 63) return false;
    }
    // An empty last label is a trailing dot: the same host, but pages reached
    // through the portal's own links and redirects report it without the dot.
    return label != 0;
}

// The form in which a browser writes an IPv6 address: lower-case hex without
// leading zeros, the first longest run of two or more zero groups as "::".
std::string SerializeIpv6(const unsigned char (&bytes)[16]) {
    unsigned groups[8];
    for (int i = 0; i < 8; ++i)
        groups[i] = static_cast<unsigned>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
    int best = -1, best_len = 1;
    for (int i = 0; i < 8;) {
        int j = i;
        while (j < 8 && groups[j] == 0) ++j;
        if (j - i > best_len) {
            best = i;
            best_len = j - i;
        }
        i = j == i ? i + 1 : j;
    }
    std::string out;
    char buf[8];
    for (int i = 0; i < 8; ++i) {
        if (i == best) {
            out += i == 0 ? "::" : ":";
            i += best_len - 1;
            continue;
        }
        std::snprintf(buf, sizeof buf, "%x", groups[i]);
        out += buf;
        if (i < 7) out += ':';
    }
    return out;
}

bool IsCanonicalIpv6(std::string_view inside) {
    if (inside.empty() || inside.size() >= INET6_ADDRSTRLEN) return false;
    unsigned char bytes[16];
    if (::inet_pton(AF_INET6, std::string(inside).c_str(), bytes) != 1) return false;
    return SerializeIpv6(bytes) == inside;
}

}  // namespace

bool IsHostSetting(std::string_view value, unsigned default_port) {
    std::string_view host = value;
    if (size_t colon = value.rfind(':');
        colon != std::string_view::npos && value.find(']', colon) == std::string_view::npos) {
        host = value.substr(0, colon);
        std::string_view port = value.substr(colon + 1);
        if (!IsPlainNumber(port, 65535) || port == std::to_string(default_port)) return false;
    }
    if (!host.empty() && host.front() == '[') {
        return host.back() == ']' && IsCanonicalIpv6(host.substr(1, host.size() - 2));
    }
    if (EndsInANumber(host)) return IsDottedQuad(host);
    return IsHostName(host);
}

bool IsHostSettingValue(std::string_view value) {
    if (value.starts_with(kHttpsPrefix)) {
        return IsHostSetting(value.substr(kHttpsPrefix.size()), kHttpsPort);
    }
    return IsHostSetting(value, kHttpPort);
}

}  // namespace zelvane
