#pragma once

// Header-only: the portable layers that stay free of the core (the cleaner)
// take these rules too.

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace zelvane {

inline bool IsAbsolutePath(const char* path) {
    return path && path[0] == '/';
}

// `base` + "/" + `name`, without doubling a slash that ends `base`.
inline std::string JoinPath(std::string base, std::string_view name) {
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    if (base.empty() || base.back() != '/') base += '/';
    return base + std::string(name);
}

// One of the user's XDG base folders: `xdg_value` when that is an absolute
// path, and <home>/<below_home> otherwise. Unset, empty and relative values
// are ignored, as the XDG rules say: a relative one would put the player's
// data wherever the program happens to be started. Empty when neither gives
// an absolute path.
inline std::string XdgBaseFolder(const char* xdg_value, const char* home,
                                 std::string_view below_home) {
    if (IsAbsolutePath(xdg_value)) {
        std::string folder = xdg_value;
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        return folder;
    }
    if (IsAbsolutePath(home)) return JoinPath(home, below_home);
    return {};
}

// The user's home: $HOME when it is an absolute path, or else the home the
// password database gives. Empty when neither does.
inline std::string UserHomeFolder() {
    const char* home = std::getenv("HOME");
    if (IsAbsolutePath(home)) return home;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
        return {};
    }
    return IsAbsolutePath(found->pw_dir) ? found->pw_dir : std::string();
}

// $XDG_DATA_HOME and $XDG_CACHE_HOME for this process, read anew each time.
inline std::string UserDataHome() {
    return XdgBaseFolder(std::getenv("XDG_DATA_HOME"), UserHomeFolder().c_str(), ".local/share");
}
inline std::string UserCacheHome() {
    return XdgBaseFolder(std::getenv("XDG_CACHE_HOME"), UserHomeFolder().c_str(), ".cache");
}

}  // namespace zelvane
