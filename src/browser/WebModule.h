#pragma once

namespace zelvane {

class ILauncher;
class IPortalDialog;
class IServiceChat;
class IWebPopup;
struct ServiceChatOptions;
struct WebPopupOptions;

// The web windows live in a module of their own, libzelvane-web.so beside the
// executable, loaded once the launcher's face is on screen: WebKit and the
// libraries it pulls in take longer to load than the launcher takes to draw.
inline constexpr const char* kWebModuleName = "libzelvane-web.so";

using CreatePortalFn = IPortalDialog* (*)(ILauncher& launcher);
using CreateWebPopupFn = IWebPopup* (*)(const WebPopupOptions& options);
using CreateServiceChatFn = IServiceChat* (*)(const ServiceChatOptions& options);
using ClearWebDataFn = void (*)(void (*done)(void* data), void* data);

}  // namespace zelvane

// The module's entries, each making a window owned by the caller: a new portal
// dialog for the launcher, a web pop-up and the customer-service chat for the
// game window.
extern "C" zelvane::IPortalDialog* zelvane_create_portal(zelvane::ILauncher& launcher);
extern "C" zelvane::IWebPopup* zelvane_create_web_popup(const zelvane::WebPopupOptions& options);
extern "C" zelvane::IServiceChat* zelvane_create_service_chat(
    const zelvane::ServiceChatOptions& options);

// Clears what the launcher's web engine keeps except cookies, and calls
// done(data) on the UI thread once the engine is finished.
extern "C" void zelvane_clear_web_data(void (*done)(void* data), void* data);
