#include "net/PortalEndpoints.h"

#include <algorithm>
#include <utility>

#include "base/ProfileFile.h"
#include "net/UrlEncode.h"

namespace zelvane {

PortalHosts ReadPortalHosts(const std::string& ini_path) {
    return ReadPortalHosts(ProfileFile(ini_path));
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
