#include "app/PortalModule.h"

#include "browser/WebModule.h"
#include "platform/WebModuleLoader.h"

namespace zelvane {
namespace {

// A game window opened while the web module cannot be had still plays; it
// only goes without what the web engine gives.
class NoWebSession final : public IWebSession {
public:
    void ReadCookies(const std::string&, CookiesReady done) override { done({}); }
    void ClearDataExceptCookies(std::function<void()> done) override {
        if (done) done();
    }
    std::unique_ptr<IWebPopup> MakePopup(const WebPopupOptions&) override { return nullptr; }
    std::unique_ptr<IServiceChat> MakeServiceChat(ServiceChatOptions) override { return nullptr; }
};

}  // namespace

std::unique_ptr<IPortalDialog> CreatePortalFromModule(const std::string& module_dir,
                                                      IPortalHost& launcher) {
    auto create = reinterpret_cast<CreatePortalFn>(
        FindModuleSymbol(module_dir + kWebModuleName, "zelvane_create_portal"));
    if (!create) return nullptr;
    return std::unique_ptr<IPortalDialog>(create(launcher));
}

IWebSession& WebSessionFromModule(const std::string& module_dir) {
    static NoWebSession none;
    auto session = reinterpret_cast<WebSessionFn>(
        FindModuleSymbol(module_dir + kWebModuleName, "zelvane_web_session"));
    IWebSession* engine = session ? session() : nullptr;
    return engine ? *engine : none;
}

}  // namespace zelvane
