#pragma once

#include <memory>

#include "seam/Launcher.h"
#include "seam/WebSession.h"

namespace zelvane {

// The web windows live in a module of their own, libzelvane-web.so beside the
// executable, loaded once the launcher's face is on screen: WebKit and the
// libraries it pulls in take longer to load than the launcher takes to draw.
inline constexpr const char* kWebModuleName = "libzelvane-web.so";

// The module's engine: the web session the game windows share, and the maker
// of the portal dialog, whose page the game windows' pages join. The
// application owns it, and lets it go once every window it made has gone.
class IWebEngine : public IWebSession {
public:
    virtual std::unique_ptr<IPortalDialog> MakePortal(IPortalHost& launcher) = 0;
};

// Makes the module's engine into `engine`. An out parameter rather than a
// result: a C entry cannot return an owning C++ type, and the module and the
// program are built together, by one compiler, from these headers.
using MakeWebEngineFn = void (*)(std::unique_ptr<IWebEngine>& engine);

}  // namespace zelvane

extern "C" void zelvane_make_web_engine(std::unique_ptr<zelvane::IWebEngine>& engine);
