#pragma once

#include <string>
#include <string_view>

#include "base/ProfileFile.h"
#include "base/WebAddress.h"

namespace zelvane {

// The hosts the client talks to: each a host name with an optional ":port".
// static.ini may set them in a section "hosts" (keys "portal", "pay",
// "service"); the defaults are the local portal that `make run` starts.
struct PortalHosts {
    std::string portal = "127.0.0.1:18470";   // sign-in and promotion pages, heartbeat
    std::string pay = "localhost:18470";      // the fixed pay page
    std::string service = "127.0.0.1:18470";  // the customer-service server
};

inline constexpr unsigned kHttpPort = 80;

// Reads the "hosts" section; a value that is not a plain host[:port] in its
// canonical form keeps its default, so a setting can never add a path, a user
// name or a second host, nor be one that no page's origin ever matches.
PortalHosts ReadPortalHosts(const std::string& ini_path);
// The same from a static.ini that is already open.
PortalHosts ReadPortalHosts(const ProfileFile& file);

// Whether `value` is a host name, an IPv4 address or a bracketed IPv6 address,
// with an optional ":port", written exactly as a browser writes it in
// location.origin: a lower-case name without a trailing dot, four decimal
// parts for IPv4, the shortest lower-case form for IPv6, and a port without
// leading zeros that is not the scheme's `default_port`.
bool IsHostSetting(std::string_view value, unsigned default_port = kHttpPort);

// The addresses the client forms. Values put into a query are percent-encoded.
std::string SignInUrl(const PortalHosts& hosts, std::string_view uid, std::string_view suid);
std::string PromotionUrl(const PortalHosts& hosts);
std::string PayLandingUrl(const PortalHosts& hosts);
std::string HeartbeatUrl(std::string_view portal_host, std::string_view user_id,
                         std::string_view game_id, std::string_view f_id);

// The origin of the pages served by a host setting.
std::string HttpOrigin(std::string_view host_setting);

}  // namespace zelvane
