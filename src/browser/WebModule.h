#pragma once

namespace zelvane {

class IPortalHost;
class IPortalDialog;
class IWebSession;

// The web windows live in a module of their own, libzelvane-web.so beside the
// executable, loaded once the launcher's face is on screen: WebKit and the
// libraries it pulls in take longer to load than the launcher takes to draw.
inline constexpr const char* kWebModuleName = "libzelvane-web.so";

using CreatePortalFn = IPortalDialog* (*)(IPortalHost& launcher);
using WebSessionFn = IWebSession* (*)();

}  // namespace zelvane

// The module's entries: a new portal dialog for the launcher, owned by the
// caller; and the web session of the module's one engine, which the game
// windows share and which lives as long as the process.
extern "C" zelvane::IPortalDialog* zelvane_create_portal(zelvane::IPortalHost& launcher);
extern "C" zelvane::IWebSession* zelvane_web_session();
