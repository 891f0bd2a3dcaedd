#include "hostshare/PrivateWebData.h"

#include <sys/stat.h>

#include "base/DataSlot.h"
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
    // Each copy of the client running at once keeps its own (DataSlot.h).
    const int slot = CurrentDataSlot();
    const std::string top = DataSlotFolder(slot);
    std::string refused;
    std::string data, cache;
    if (slot > 0) data = MakePrivateFolders(UserDataHome(), {top, name}, refused);
    if (!data.empty()) cache = MakePrivateFolders(UserCacheHome(), {top, name}, refused);
    if (data.empty() || cache.empty()) {
        if (slot == 0) {
            g_warning("zelvane: %d copies of the client run already; this one keeps no web data",
                      kDataSlots);
        } else if (refused.empty()) {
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
