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
                                                    const WebPopupOptions& options) {
    auto create = reinterpret_cast<CreateWebPopupFn>(
        FindModuleSymbol(module_dir + kWebModuleName, "zelvane_create_web_popup"));
    if (!create) return nullptr;
    return std::unique_ptr<IWebPopup>(create(options));
}

std::unique_ptr<IServiceChat> CreateServiceChatFromModule(const std::string& module_dir,
                                                          const ServiceChatOptions& options) {
    auto create = reinterpret_cast<CreateServiceChatFn>(
        FindModuleSymbol(module_dir + kWebModuleName, "zelvane_create_service_chat"));
    if (!create) return nullptr;
    return std::unique_ptr<IServiceChat>(create(options));
}

void ClearWebDataInModule(const std::string& module_dir, std::function<void()> done) {
    auto clear = reinterpret_cast<ClearWebDataFn>(
        FindModuleSymbol(module_dir + kWebModuleName, "zelvane_clear_web_data"));
    if (!clear) {
        if (done) done();
        return;
    }
    clear(
        [](void* data) {
            std::unique_ptr<std::function<void()>> call(static_cast<std::function<void()>*>(data));
            if (*call) (*call)();
        },
        new std::function<void()>(std::move(done)));
}

}  // namespace zelvane
