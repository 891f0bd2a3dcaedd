#include "platform/WebModuleLoader.h"

#include <dlfcn.h>

#include "browser/WebModule.h"

namespace zelvane {

std::unique_ptr<IPortalDialog> CreatePortalFromModule(const std::string& module_dir,
                                                      ILauncher& launcher) {
    // By absolute path only: nothing from the library search path is loaded.
    static void* module = dlopen((module_dir + kWebModuleName).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) return nullptr;
    auto create = reinterpret_cast<CreatePortalFn>(dlsym(module, "zelvane_create_portal"));
    if (!create) return nullptr;
    return std::unique_ptr<IPortalDialog>(create(launcher));
}

}  // namespace zelvane
