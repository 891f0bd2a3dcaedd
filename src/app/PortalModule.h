#pragma once

#include <functional>
#include <memory>
#include <string>

#include "seam/Launcher.h"
#include "seam/Popup.h"

namespace zelvane {

// Makes the portal dialog from the web module in `module_dir` (the client's
// folder, ending in '/'). Null when the module or its entry is missing: the
// launcher's web area then stays empty, and a later call tries again.
std::unique_ptr<IPortalDialog> CreatePortalFromModule(const std::string& module_dir,
                                                      ILauncher& launcher);

// Makes a web pop-up from the same module; null when it cannot be had.
std::unique_ptr<IWebPopup> CreateWebPopupFromModule(const std::string& module_dir,
                                                    const WebPopupOptions& options);

// Makes the customer-service chat from the same module; null when it cannot
// be had.
std::unique_ptr<IServiceChat> CreateServiceChatFromModule(const std::string& module_dir,
                                                          const ServiceChatOptions& options);

// Clears the web module's engine data except cookies, loading the module from
// `module_dir` if need be. `done` runs on the UI thread when the engine is
// finished, or at once when the module or its entry is missing.
void ClearWebDataInModule(const std::string& module_dir, std::function<void()> done);

}  // namespace zelvane
