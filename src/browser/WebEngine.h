#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "base/GObjectPtr.h"
#include "browser/BridgeContent.h"
#include "browser/WebModule.h"

namespace zelvane {

// The web context of the client, with its own data and cache folders under
// the user's XDG folders (NewPrivateWebsiteDataManager), shared by every page
// the client shows. Where those are not the player's alone it keeps nothing,
// and the folder accessors give empty paths. The cache
// cleaner clears what it keeps. It is the game windows' web session. The
// application makes one and keeps it until every view of it has gone.
class WebEngine final : public IWebEngine {
public:
    WebEngine();
    ~WebEngine() override;
    WebEngine(const WebEngine&) = delete;
    WebEngine& operator=(const WebEngine&) = delete;

    WebKitWebContext* context() const { return m_context.get(); }
    WebKitWebsiteDataManager* data_manager() const { return m_dataManager.get(); }
    const std::string& data_dir() const { return m_dataDir; }
    const std::string& cache_dir() const { return m_cacheDir; }
    // The scripts and style sheet every view of the client's own is given,
    // made with the first view.
    const BridgeContent& bridge();

    // The sign-in page's view, while the portal dialog shows one: the game
    // window's web pages share its web process rather than start their own.
    void SetPortalView(WebKitWebView* view) { m_portalView = view; }
    WebKitWebView* portal_view() const { return m_portalView; }

    // IWebSession
    void ReadCookies(const std::string& url, CookiesReady done) override;
    void ClearDataExceptCookies(std::function<void()> done) override;
    std::unique_ptr<IWebPopup> MakePopup(const WebPopupOptions& options) override;
    std::unique_ptr<IServiceChat> MakeServiceChat(ServiceChatOptions options) override;

    // IWebEngine
    std::unique_ptr<IPortalDialog> MakePortal(IPortalHost& launcher) override;

private:
    std::string m_dataDir;
    std::string m_cacheDir;
    GObjectPtr<WebKitWebsiteDataManager> m_dataManager;
    GObjectPtr<WebKitWebContext> m_context;
    WebKitWebView* m_portalView = nullptr;
    std::unique_ptr<BridgeContent> m_bridge;
};

}  // namespace zelvane
