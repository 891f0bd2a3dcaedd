#include "cleaner/CacheFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/DataSlot.h"
#include "base/XdgFolders.h"

namespace zelvane {

std::string ClientCacheFolder(const char* xdg_cache_home, const char* home) {
    const std::string cache_home = XdgBaseFolder(xdg_cache_home, home, ".cache");
    return cache_home.empty() ? std::string() : JoinPath(cache_home, "zelvane");
}

std::string ClientCacheFolder() {
    // This copy's own: another copy's caches are in use.
    const int slot = CurrentDataSlot();
    const std::string cache_home = UserCacheHome();
    return slot == 0 || cache_home.empty() ? std::string()
                                           : JoinPath(cache_home, DataSlotFolder(slot));
}

bool EmptyOwnFolder(const std::string& folder, const DeleteFolderOptions& options) {
    if (!IsAbsolutePath(folder.c_str())) return false;
    // The folders above it are the user's cache home, which may well be a
    // link; the folder itself is ours only if it is no link and ours.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return false;
    }
    return DeleteFolderContents(fd, options);
}

}  // namespace zelvane
