#include "app/PortalModule.h"

#include "browser/WebModule.h"
#include "platform/WebModuleLoader.h"

namespace zelvane {

std::unique_ptr<IPortalDialog> CreatePortalFromModule(const std::string& module_dir,
                                                      ILauncher& launcher) {
    auto create = reinterpret_cast<CreatePortalFn>(
        FindModuleSymbol(module_dir + kWebModuleName, "zelvane_create_portal"));
    if (!create) return nullptr;
    return std::unique_ptr<IPortalDialog>(create(launcher));
}

std::unique_ptr<IWebPopup> CreateWebPopupFromModule(const std::string& module_dir,
                                                    const WebPopupSpec& spec) {
    auto create = reinterpret_cast<CreateWebPopupFn>(
        FindModuleSymbol(module_dir + kWebModuleName, "zelvane_create_web_popup"));
    if (!create) return nullptr;
    return std::unique_ptr<IWebPopup>(create(spec));
}

}  // namespace zelvane
