#include "net/PortalEndpoints.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <utility>

#include "base/ProfileFile.h"
#include "net/UrlEncode.h"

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
    for (int i = 0; i < 8; ++i) groups[i] = bytes[2 * i] << 8 | bytes[2 * i + 1];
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

PortalHosts ReadPortalHosts(const std::string& ini_path) {
    return ReadPortalHosts(ProfileFile(ini_path));
}

bool IsHostSettingValue(std::string_view value) {
    if (value.starts_with(kHttpsPrefix)) {
        return IsHostSetting(value.substr(kHttpsPrefix.size()), kHttpsPort);
    }
    return IsHostSetting(value, kHttpPort);
}

PortalHosts ReadPortalHosts(const ProfileFile& file) {
    PortalHosts hosts;
    if (file.path().empty()) return hosts;
    auto take = [&](std::string_view key, std::string& out) {
        auto value = file.Find("hosts", key);
        if (value && IsHostSettingValue(*value)) out = *value;
    };
    take("portal", hosts.portal);
    take("pay", hosts.pay);
    take("service", hosts.service);
    return hosts;
}

std::string HostOrigin(std::string_view host_setting) {
    if (host_setting.empty()) return {};
    if (host_setting.starts_with(kHttpsPrefix)) return std::string(host_setting);
    return "http://" + std::string(host_setting);
}

namespace {

// A page may move between http and https on its host, but a port is only
// known for the scheme it was given with: on the other scheme the page is on
// that scheme's own port, since no server pairs an https port with the http
// one beside it. The http origin comes first.
std::vector<std::string> OriginsOnBothSchemes(const WebAddress& address) {
    const WebAddress other{address.scheme == "https" ? "http" : "https", address.host, -1};
    if (address.scheme == "https") return {other.Origin(), address.Origin()};
    return {address.Origin(), other.Origin()};
}

void AddMissing(std::vector<std::string>& origins, std::vector<std::string> more) {
    for (std::string& origin : more) {
        if (std::find(origins.begin(), origins.end(), origin) == origins.end()) {
            origins.push_back(std::move(origin));
        }
    }
}

}  // namespace

std::vector<std::string> HostOrigins(std::string_view host_setting) {
    if (host_setting.empty()) return {};
    // Written as an address and read back, so that a port that is the
    // scheme's own is left out as a page's origin leaves it out.
    const auto address = ParseWebAddress(HostOrigin(host_setting) + "/");
    return address ? OriginsOnBothSchemes(*address) : std::vector<std::string>{};
}

std::vector<std::string> PayPageOrigins(std::string_view pay_address, const PortalHosts& hosts) {
    std::vector<std::string> origins;
    if (const auto address = ParseWebAddress(pay_address)) {
        origins = OriginsOnBothSchemes(*address);
    }
    AddMissing(origins, HostOrigins(hosts.pay));
    return origins;
}

std::vector<std::string> PromotionPageOrigins(const PortalHosts& hosts) {
    return HostOrigins(hosts.portal);
}

std::string HostAddress(std::string_view host_setting, std::string_view path) {
    const std::string origin = HostOrigin(host_setting);
    return origin.empty() ? std::string() : origin + std::string(path);
}

std::string SignInUrl(const PortalHosts& hosts, std::string_view uid, std::string_view suid) {
    return HostAddress(hosts.portal,
                       "/game/s/qzta/?uid=" + PercentEncode(uid) + "&suid=" + PercentEncode(suid));
}

std::string PromotionUrl(const PortalHosts& hosts) {
    return HostAddress(hosts.portal, "/game/s/jihuo/?game=kbno");
}

std::string PayLandingUrl(const PortalHosts& hosts) {
    return HostAddress(hosts.pay, "/?g=qzta");
}

std::string HeartbeatUrl(std::string_view portal_host, std::string_view user_id,
                         std::string_view game_id, std::string_view f_id) {
    return HostAddress(portal_host, "/?m=game&c=heartbeat&userid=" + PercentEncode(user_id) +
                                        "&g_id=" + PercentEncode(game_id) +
                                        "&f_id=" + PercentEncode(f_id) + "&type=cs");
}

}  // namespace zelvane
