#pragma once

#include <functional>
#include <stop_token>
#include <string>

namespace zelvane {

struct DeleteFolderOptions {
    // Also deletes files named "desktop.ini" (in any case). Without it they
    // stay, and so do the folders that hold them.
    bool deleteDesktopIni = false;
    // A stop request ends the walk after the entry in hand.
    std::stop_token stop = {};
    // Runs after a folder's entry was read and before the folder is opened.
    // Tests change the tree there, as another program could at that moment.
    std::function<void(int parent_fd, const char* name)> beforeOpenFolder = {};
};

// Deletes everything inside the folder `path`, keeping the folder itself.
// Files are deleted whatever their permission bits; folders are emptied and
// removed. Entries that cannot be deleted are skipped. Returns false only when
// the folder cannot be opened.
//
// The walk holds each folder open and names its entries relative to it, and
// never follows a symbolic link below `path`: a link is deleted as a link,
// and a folder that is swapped for a link while the walk runs is not entered.
// Nothing outside the folder is touched.
bool DeleteFolderContents(const std::string& path, const DeleteFolderOptions& options = {});
// The same for a folder the caller has opened and checked; the descriptor is
// taken over and closed.
bool DeleteFolderContents(int folder_fd, const DeleteFolderOptions& options);

inline bool DeleteFolderContents(const std::string& path, bool deleteDesktopIni) {
    return DeleteFolderContents(path, DeleteFolderOptions{.deleteDesktopIni = deleteDesktopIni});
}

}  // namespace zelvane
