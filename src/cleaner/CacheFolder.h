#pragma once

#include <string>

#include "cleaner/DeleteFolderContents.h"

namespace zelvane {

// The client's cache folder, <cache home>/zelvane, where the cache home is
// `xdg_cache_home` when that is an absolute path and <home>/.cache otherwise
// (unset, empty and relative values are ignored, as the XDG rules say). Empty
// when neither gives an absolute path: then there is nothing to clean.
std::string ClientCacheFolder(const char* xdg_cache_home, const char* home);
// The same for this process: $XDG_CACHE_HOME, and $HOME or else the user's
// home folder from the password database; and the folder of this copy of the
// client (DataSlot.h), <cache home>/zelvane-2 for a second copy beside the
// first. Empty for a copy that has none.
std::string ClientCacheFolder();

// Empties `folder` as DeleteFolderContents does, but only when it is this
// user's own folder: its last part is opened without following a link and
// must be a folder owned by the effective user. Anything else (a link, a
// file, a folder of another user, nothing at all) is left alone and gives
// false.
bool EmptyOwnFolder(const std::string& folder, const DeleteFolderOptions& options = {});

}  // namespace zelvane
