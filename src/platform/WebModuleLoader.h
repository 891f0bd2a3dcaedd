#pragma once

#include <memory>
#include <string>

#include "seam/Launcher.h"

namespace zelvane {

// Loads the web module beside the executable (once; it stays loaded) and makes
// the portal dialog from it. Null when the module or its entry is missing: the
// launcher's web area then stays empty.
std::unique_ptr<IPortalDialog> CreatePortalFromModule(const std::string& module_dir,
                                                      ILauncher& launcher);

}  // namespace zelvane
