#pragma once

#include <memory>
#include <string>

#include "base/CrashLoop.h"
#include "browser/CWebBrowser.h"
#include "net/PortalEndpoints.h"
#include "platform/FixedSizeBin.h"
#include "platform/UiPost.h"
#include "seam/Launcher.h"
#include "seam/SignInStore.h"

namespace zelvane {

class WebEngine;

// The launcher's web area: the portal's sign-in page, through which the player
// signs in and the page starts the game. It lies over the launcher's portal
// area and stays hidden until its first page has loaded. Without a portal
// host it shows a page of our own that says so, and no page is trusted.
class CWebDlg : public IPortalDialog {
public:
    // `engine` outlives the dialog.
    CWebDlg(IPortalHost& launcher, WebEngine& engine);
    ~CWebDlg() override;

    Gtk::Widget& widget() override { return m_box; }
    void Reload() override;
    void Close() override;
    void SetHidden(bool hidden) override {
        if (m_pBrowser) m_pBrowser->SetHidden(hidden);
    }
    void SetScale(int width, int height, double zoom) override;

    CWebBrowser* browser() const { return m_pBrowser.get(); }
    // The page's web process ended and the page is to be loaded again by
    // itself; false once it crashed too often of late, until the player's
    // retry.
    bool ReloadAfterCrashPending() const { return m_crashReload.connected(); }

private:
    void OnPageCommand(const PageCommand& command);
    void OnNewWindow3(const std::string& uri);
    void OnBeforeNavigate2(const MainFrameNavigation& navigation);
    bool OnLoadFailed(const std::string& uri);
    void OnDocumentComplete();
    bool OnKey(const GdkEventKey& key);
    void ShowNoPortal();
    void OnWebProcessEnded(const std::string& uri);

    IPortalHost& m_launcher;
    WebEngine& m_engine;
    const SignInStore& m_signIn;
    PortalHosts m_hosts;
    std::string m_portalOrigin;
    FixedSizeBin m_box{kPortalWidth, kPortalHeight};
    std::unique_ptr<CWebBrowser> m_pBrowser;
    PostTarget m_post;
    CrashLoop m_crashes;
    sigc::connection m_crashReload;
};

}  // namespace zelvane
