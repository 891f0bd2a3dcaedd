#include "cleaner/DeleteFolderContents.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zelvane {
namespace {

constexpr int kOpenFolder = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool IsDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

class FolderWalk {
public:
    explicit FolderWalk(const DeleteFolderOptions& options) : m_options(options) {}

    // Empties the folder open as `fd`, taking the descriptor over.
    void Empty(int fd) {
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return;
        }
        // A read-only folder keeps its entries from being deleted; it is made
        // writable the first time that happens, once.
        bool madeWritable = false;
        while (const dirent* entry = ::readdir(dir)) {
            if (m_options.stop.stop_requested()) break;
            const char* name = entry->d_name;
            if (IsDotOrDotDot(name)) continue;
            if (!m_options.deleteDesktopIni && ::strcasecmp(name, "desktop.ini") == 0) continue;
            const bool folder = IsFolder(fd, name, entry->d_type);
            if (!Delete(fd, name, folder) && (errno == EACCES || errno == EPERM) && !madeWritable) {
                madeWritable = true;
                if (MakeWritable(fd)) Delete(fd, name, folder);
            }
        }
        ::closedir(dir);
    }

private:
    static bool IsFolder(int fd, const char* name, unsigned char type) {
        if (type != DT_UNKNOWN) return type == DT_DIR;
        struct stat st;
        return ::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
    }

    // Deletes one entry of the folder `fd`; errno tells why it failed.
    bool Delete(int fd, const char* name, bool folder) {
        if (folder) {
            if (m_options.beforeOpenFolder) m_options.beforeOpenFolder(fd, name);
            const int child = ::openat(fd, name, kOpenFolder);
            if (child >= 0) {
                Empty(child);
                return ::unlinkat(fd, name, AT_REMOVEDIR) == 0;
            }
            // No longer a folder (a link or a file took its place since it
            // was read): it goes as what it is now. A folder that cannot be
            // opened is left alone.
            if (errno != ELOOP && errno != ENOTDIR) return false;
        }
        return ::unlinkat(fd, name, 0) == 0;
    }

    static bool MakeWritable(int fd) {
        struct stat st;
        if (::fstat(fd, &st) != 0 || (st.st_mode & S_IWUSR)) return false;
        return ::fchmod(fd, (st.st_mode & 07777) | S_IWUSR | S_IXUSR) == 0;
    }

    const DeleteFolderOptions& m_options;
};

}  // namespace

bool DeleteFolderContents(const std::string& path, const DeleteFolderOptions& options) {
    // The folder itself is the caller's choice and may be reached through a
    // link; below it, nothing is followed.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return DeleteFolderContents(fd, options);
}

bool DeleteFolderContents(int folder_fd, const DeleteFolderOptions& options) {
    if (folder_fd < 0) return false;
    FolderWalk(options).Empty(folder_fd);
    return true;
}

}  // namespace zelvane
