/*
 * Opens an http or https address in the default handler through GIO, or hands it to an opener that
 * a test has set, and refuses whatever IsWebAddress rejects.
 */
#include "platform/OpenUri.h"

#include <gio/gio.h>

#include "base/WebAddress.h"

namespace zelvane {
namespace {

std::function<void(const std::string&)>& Opener() {
    static std::function<void(const std::string&)> opener;
    return opener;
}

}  // namespace

void SetUriOpener(std::function<void(const std::string&)> opener) {
    Opener() = std::move(opener);
}

bool OpenInDefaultBrowser(const std::string& url) {
    if (!IsWebAddress(url)) return false;
    // A set opener takes the address in place of any launch and counts as success.
    if (Opener()) {
        Opener()(url);
        return true;
    }
    // Returns GIO's result; errors are not collected, since no GError is passed.
    return g_app_info_launch_default_for_uri(url.c_str(), nullptr, nullptr);
}

}  // namespace zelvane
