#pragma once

#include <memory>
#include <string>

#include "seam/Launcher.h"
#include "seam/WebSession.h"

namespace zelvane {

class IWebEngine;

// The web module of the client's folder and the one engine it makes, which the
// application owns: the portal dialog is made by it, and every game window is
// given its session. The engine is made at the first need and lives until
// this goes, which must be after every window it made.
class PortalModule {
public:
    // `module_dir` is the client's folder, ending in '/'.
    explicit PortalModule(std::string module_dir);
    ~PortalModule();
    PortalModule(const PortalModule&) = delete;
    PortalModule& operator=(const PortalModule&) = delete;

    // A new portal dialog. Null when the module or its entry is missing: the
    // launcher's web area then stays empty, and a later call tries again.
    std::unique_ptr<IPortalDialog> MakePortal(IPortalHost& launcher);

    // The engine's web session, for a game window. When the module or its
    // entry is missing, a session without an engine: no cookies, nothing to
    // clear, no pop-ups and no chat.
    IWebSession& session();

private:
    IWebEngine* Engine();

    std::string m_moduleDir;
    std::unique_ptr<IWebEngine> m_engine;
    std::unique_ptr<IWebSession> m_none;
};

}  // namespace zelvane
