/*
 * Loads the web engine from the client's folder at first need and hands out its portals and its
 * session; where the module's entry cannot be found, a session that answers every request empty
 * stands in, made once and kept.
 */
#include "app/PortalModule.h"

#include "browser/WebModule.h"
#include "platform/WebModuleLoader.h"

namespace zelvane {
namespace {

// A game window opened while the web module cannot be had still plays; it
// only goes without what the web engine gives.
class NoWebSession final : public IWebSession {
public:
    // Calls back at once with no cookies, so a caller waiting on `done` still gets its answer.
    void ReadCookies(const std::string&, CookiesReady done) override { done({}); }
    void ClearDataExceptCookies(std::function<void()> done) override {
        if (done) done();
    }
    std::unique_ptr<IWebPopup> MakePopup(const WebPopupOptions&) override { return nullptr; }
    std::unique_ptr<IServiceChat> MakeServiceChat(ServiceChatOptions) override { return nullptr; }
};

}  // namespace

PortalModule::PortalModule(std::string module_dir) : m_moduleDir(std::move(module_dir)) {}

PortalModule::~PortalModule() = default;

IWebEngine* PortalModule::Engine() {
    if (!m_engine) {
        // Nothing is kept on failure, so each later call looks the entry up again.
        auto make = reinterpret_cast<MakeWebEngineFn>(
            FindModuleSymbol(m_moduleDir + kWebModuleName, "zelvane_make_web_engine"));
        if (make) make(m_engine);
    }
    return m_engine.get();
}

std::unique_ptr<IPortalDialog> PortalModule::MakePortal(IPortalHost& launcher) {
    IWebEngine* engine = Engine();
    return engine ? engine->MakePortal(launcher) : nullptr;
}

IWebSession& PortalModule::session() {
    // The engine itself serves as the session.
    if (IWebEngine* engine = Engine()) return *engine;
    if (!m_none) m_none = std::make_unique<NoWebSession>();
    return *m_none;
}

}  // namespace zelvane
