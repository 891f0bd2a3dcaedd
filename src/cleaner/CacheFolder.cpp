#include "cleaner/CacheFolder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace zelvane {
namespace {

bool IsAbsolute(const char* path) {
    return path && path[0] == '/';
}

// `base` + "/" + `name`, without doubling a slash that ends `base`.
std::string Join(std::string base, const char* name) {
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    if (base.back() != '/') base += '/';
    return base + name;
}

std::string PasswordHome() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
        return {};
    }
    return IsAbsolute(found->pw_dir) ? found->pw_dir : std::string();
}

}  // namespace

std::string ClientCacheFolder(const char* xdg_cache_home, const char* home) {
    if (IsAbsolute(xdg_cache_home)) return Join(xdg_cache_home, "zelvane");
    if (IsAbsolute(home)) return Join(Join(home, ".cache"), "zelvane");
    return {};
}

std::string ClientCacheFolder() {
    const char* home = std::getenv("HOME");
    const std::string fallback = IsAbsolute(home) ? std::string() : PasswordHome();
    return ClientCacheFolder(std::getenv("XDG_CACHE_HOME"),
                             IsAbsolute(home) ? home : fallback.c_str());
}

bool EmptyOwnFolder(const std::string& folder, const DeleteFolderOptions& options) {
    if (!IsAbsolute(folder.c_str())) return false;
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
