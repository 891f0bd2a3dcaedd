#include "base/PrivateFolder.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/XdgFolders.h"

namespace zelvane {

std::string MakePrivateFolders(const std::string& home,
                               std::initializer_list<std::string_view> parts,
                               std::string& refused) {
    refused = home;
    if (!IsAbsolutePath(home.c_str())) return {};
    g_mkdir_with_parents(home.c_str(), 0700);
    int folder = ::open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return {};
    refused.clear();
    std::string path = home;
    for (const std::string_view part : parts) {
        const std::string name(part);
        path = JoinPath(path, name);
        refused = path;
        // Made from the descriptor of the folder above, and opened from it
        // without following a link: a name another user swaps in between
        // the two is refused, never followed.
        if (::mkdirat(folder, name.c_str(), 0700) != 0 && errno != EEXIST) break;
        const int next =
            ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(folder);
        folder = next;
        if (folder < 0) return {};
        struct stat st {};
        if (::fstat(folder, &st) != 0 || st.st_uid != ::geteuid()) break;
        if ((st.st_mode & 077) != 0 && ::fchmod(folder, 0700) != 0) break;
        refused.clear();
    }
    ::close(folder);
    return refused.empty() ? path : std::string();
}

}  // namespace zelvane
