#include "platform/OpenUri.h"

#include <gio/gio.h>

namespace zelvane {
namespace {

std::function<void(const std::string&)>& Opener() {
    static std::function<void(const std::string&)> opener;
    return opener;
}

// Only a well-formed http or https address with a host is handed on.
bool IsWebAddress(const std::string& url) {
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri) return false;
    const char* scheme = g_uri_get_scheme(uri);
    const char* host = g_uri_get_host(uri);
    const bool web =
        (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0) &&
        host && *host;
    g_uri_unref(uri);
    return web;
}

}  // namespace

void SetUriOpener(std::function<void(const std::string&)> opener) {
    Opener() = std::move(opener);
}

bool OpenInDefaultBrowser(const std::string& url) {
    if (!IsWebAddress(url)) return false;
    if (Opener()) {
        Opener()(url);
        return true;
    }
    return g_app_info_launch_default_for_uri(url.c_str(), nullptr, nullptr);
}

}  // namespace zelvane
