#pragma once

namespace zelvane {

class ILauncher;
class IPortalDialog;

// The web windows live in a module of their own, libzelvane-web.so beside the
// executable, loaded once the launcher's face is on screen: WebKit and the
// libraries it pulls in take longer to load than the launcher takes to draw.
inline constexpr const char* kWebModuleName = "libzelvane-web.so";

using CreatePortalFn = IPortalDialog* (*)(ILauncher& launcher);

}  // namespace zelvane

// The module's entry: a new portal dialog for the launcher, owned by the caller.
extern "C" zelvane::IPortalDialog* zelvane_create_portal(zelvane::ILauncher& launcher);
