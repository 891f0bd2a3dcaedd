#pragma once

#include <string_view>

// The rule for a host setting of static.ini, on its own: the client reads its
// settings with it, and `make deb` checks a release's hosts with the same rule
// (tools/check-host) before it configures anything, so that no package names
// a host its client would then ignore. Standard library and POSIX only.
namespace zelvane {

inline constexpr unsigned kHttpPort = 80;
inline constexpr unsigned kHttpsPort = 443;
inline constexpr std::string_view kHttpsPrefix = "https://";

// Whether `value` is a host name, an IPv4 address or a bracketed IPv6 address,
// with an optional ":port", written exactly as a browser writes it in
// location.origin: a lower-case name without a trailing dot, four decimal
// parts for IPv4, the shortest lower-case form for IPv6, and a port without
// leading zeros that is not the scheme's `default_port`.
bool IsHostSetting(std::string_view value, unsigned default_port = kHttpPort);

// Whether `value` is a whole host setting: IsHostSetting for http, or
// "https://" and IsHostSetting for https.
bool IsHostSettingValue(std::string_view value);

}  // namespace zelvane
