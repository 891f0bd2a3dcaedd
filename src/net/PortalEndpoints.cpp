#include "net/PortalEndpoints.h"

#include <cctype>

#include "app/ProfileFile.h"
#include "net/UrlEncode.h"

namespace zelvane {
namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool IsPort(std::string_view s) {
    if (s.empty() || s.size() > 5) return false;
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return std::stoi(std::string(s)) <= 65535;
}

}  // namespace

bool IsHostSetting(std::string_view value) {
    std::string_view host = value, port;
    if (!value.empty() && value.front() == '[') {
        size_t close = value.find(']');
        if (close == std::string_view::npos || close < 2) return false;
        for (char c : value.substr(1, close - 1)) {
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
        }
        std::string_view rest = value.substr(close + 1);
        if (rest.empty()) return true;
        return rest.front() == ':' && IsPort(rest.substr(1));
    }
    if (size_t colon = value.rfind(':'); colon != std::string_view::npos) {
        host = value.substr(0, colon);
        port = value.substr(colon + 1);
        if (!IsPort(port)) return false;
    }
    if (host.empty() || host.size() > 253 || host.front() == '-' || host.front() == '.') {
        return false;
    }
    for (char c : host) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') return false;
    }
    return true;
}

PortalHosts ReadPortalHosts(const std::string& ini_path) {
    PortalHosts hosts;
    if (ini_path.empty()) return hosts;
    ProfileFile file(ini_path);
    auto take = [&](std::string_view key, std::string& out) {
        auto value = file.Find("hosts", key);
        if (value && IsHostSetting(*value)) out = *value;
    };
    take("portal", hosts.portal);
    take("pay", hosts.pay);
    take("service", hosts.service);
    return hosts;
}

std::string SignInUrl(const PortalHosts& hosts, std::string_view uid, std::string_view suid) {
    return "http://" + hosts.portal + "/game/s/qzta/?uid=" + PercentEncode(uid) +
           "&suid=" + PercentEncode(suid);
}

std::string PromotionUrl(const PortalHosts& hosts) {
    return "http://" + hosts.portal + "/game/s/jihuo/?game=kbno";
}

std::string PayLandingUrl(const PortalHosts& hosts) { return "http://" + hosts.pay + "/?g=qzta"; }

std::string HeartbeatUrl(std::string_view portal_host, std::string_view user_id,
                         std::string_view game_id, std::string_view f_id) {
    return "http://" + std::string(portal_host) + "/?m=game&c=heartbeat&userid=" +
           PercentEncode(user_id) + "&g_id=" + PercentEncode(game_id) +
           "&f_id=" + PercentEncode(f_id) + "&type=cs";
}

std::string OriginOf(std::string_view url) {
    size_t sep = url.find("://");
    if (sep == std::string_view::npos) return {};
    std::string scheme = Lower(url.substr(0, sep));
    if (scheme != "http" && scheme != "https") return {};
    std::string_view rest = url.substr(sep + 3);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // Credentials are not part of the origin.
    if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
        authority = authority.substr(at + 1);
    }
    std::string host = Lower(authority);
    const std::string default_port = scheme == "http" ? ":80" : ":443";
    if (host.size() > default_port.size() &&
        host.compare(host.size() - default_port.size(), default_port.size(), default_port) == 0 &&
        host.back() != ']') {
        host.resize(host.size() - default_port.size());
    }
    if (host.empty()) return {};
    return scheme + "://" + host;
}

std::string HttpOrigin(std::string_view host_setting) {
    return OriginOf("http://" + std::string(host_setting) + "/");
}

}  // namespace zelvane
