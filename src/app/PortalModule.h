#pragma once

#include <memory>
#include <string>

#include "seam/Launcher.h"
#include "seam/WebSession.h"

namespace zelvane {

// Makes the portal dialog from the web module in `module_dir` (the client's
// folder, ending in '/'). Null when the module or its entry is missing: the
// launcher's web area then stays empty, and a later call tries again.
std::unique_ptr<IPortalDialog> CreatePortalFromModule(const std::string& module_dir,
                                                      IPortalHost& launcher);

// The web session of the same module's engine, for a game window. When the
// module or its entry is missing, a session without an engine: no cookies,
// nothing to clear, no pop-ups and no chat.
IWebSession& WebSessionFromModule(const std::string& module_dir);

}  // namespace zelvane
