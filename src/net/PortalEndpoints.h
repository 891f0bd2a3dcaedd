#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/ProfileFile.h"
#include "base/WebAddress.h"
#include "net/HostSetting.h"

namespace zelvane {

// The hosts the client talks to, as static.ini's section "hosts" names them
// (keys "portal", "pay", "service"): a host name with an optional ":port",
// reached over http, or the same after "https://", reached over https. There
// are no built-in hosts: a build names its portal, and a setting that is
// missing or not in that form is empty, which means there is no such host.
struct PortalHosts {
    std::string portal;   // sign-in and promotion pages, heartbeat
    std::string pay;      // the fixed pay page
    std::string service;  // the customer-service server
};

// Reads the "hosts" section; a value that is not a plain host[:port] in its
// canonical form, after an optional "https://", is left empty, so a setting
// can never add a path, a user name or a second host, nor be one that no
// page's origin ever matches.
PortalHosts ReadPortalHosts(const std::string& ini_path);
// The same from a static.ini that is already open.
PortalHosts ReadPortalHosts(const ProfileFile& file);

// The addresses the client forms, on each host's own scheme. Values put into
// a query are percent-encoded. Empty when the host is not set.
std::string SignInUrl(const PortalHosts& hosts, std::string_view uid, std::string_view suid);
std::string PromotionUrl(const PortalHosts& hosts);
std::string PayLandingUrl(const PortalHosts& hosts);
std::string HeartbeatUrl(std::string_view portal_host, std::string_view user_id,
                         std::string_view game_id, std::string_view f_id);

// The origin of the pages served by a host setting: "http://host[:port]", or
// "https://host[:port]" for a setting in https. Empty for an empty setting.
std::string HostOrigin(std::string_view host_setting);
// The address of `path` (which starts with "/") on a host setting, on the
// setting's own scheme: "https://cs.example/x" for "https://cs.example",
// "http://cs.example:81/x" for "cs.example:81". Empty for an empty setting.
// Whatever reads a host setting forms its addresses this way; putting
// "http://" before a setting is wrong for one in https.
std::string HostAddress(std::string_view host_setting, std::string_view path);
// The origins a pop-up's page on that host is heard from: the setting's own
// origin, and the same host on the other scheme's own port, since a page
// there may move from one scheme to the other, while a port belongs to the
// scheme it was given with. Empty for an empty setting.
std::vector<std::string> HostOrigins(std::string_view host_setting);

// Whose commands the pop-ups hear. The pay page: the host of the pay address
// and the pay host, each as HostOrigins gives them, since a pay page may move
// to https or end on the pay host after a provider's pages. The promotion
// page: the portal host in http and https.
std::vector<std::string> PayPageOrigins(std::string_view pay_address, const PortalHosts& hosts);
std::vector<std::string> PromotionPageOrigins(const PortalHosts& hosts);

}  // namespace zelvane
