#include "hostshare/PrivateWebData.h"

#include <sys/stat.h>

#include "base/PrivateFolder.h"
#include "base/XdgFolders.h"

namespace zelvane {

WebKitWebsiteDataManager* NewPrivateWebsiteDataManager(const std::string& name,
                                                       WebDataFolders* folders) {
    // The engine's processes start from this one later and take its mask, and
    // the engine makes files for as long as the process runs (cookies, local
    // storage, its caches), so the mask is set once and kept: nothing the
    // client or its game view host writes is meant for other users, and the
    // files that matter set their modes themselves.
    ::umask(077);
    std::string refused;
    std::string data = MakePrivateFolders(UserDataHome(), {"zelvane", name}, refused);
    std::string cache;
    if (!data.empty()) cache = MakePrivateFolders(UserCacheHome(), {"zelvane", name}, refused);
    if (data.empty() || cache.empty()) {
        if (refused.empty()) {
            g_warning("zelvane: no home folder for web data; web data is not kept");
        } else {
            g_warning("zelvane: web data folder %s is not yours; web data is not kept",
                      refused.c_str());
        }
        if (folders) *folders = {};
        return webkit_website_data_manager_new_ephemeral();
    }
    auto* manager = webkit_website_data_manager_new("base-data-directory", data.c_str(),
                                                    "base-cache-directory", cache.c_str(), nullptr);
    if (folders) *folders = {std::move(data), std::move(cache)};
    return manager;
}

}  // namespace zelvane
