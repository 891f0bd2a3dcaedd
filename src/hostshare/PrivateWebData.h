#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace zelvane {

// Where a web engine of ours keeps what it stores; both empty when it keeps
// nothing.
struct WebDataFolders {
    std::string data;
    std::string cache;
};

// A new data manager (the caller's reference) for the engine called `name`:
// its data in <data home>/<slot>/<name> and its cache in
// <cache home>/<slot>/<name>, where <slot> is the folder of this copy of the
// client ("zelvane" for the first: DataSlot.h), folders the player alone can open
// (MakePrivateFolders), with the homes taken by the XDG rules (XdgFolders.h).
// Where one of those is not the player's, the engine keeps nothing at all:
// the manager is ephemeral, and a warning names the folder. Files the engine
// makes, from here on and in its own processes, are the player's alone.
WebKitWebsiteDataManager* NewPrivateWebsiteDataManager(const std::string& name,
                                                       WebDataFolders* folders = nullptr);

}  // namespace zelvane
