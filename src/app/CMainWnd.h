#pragma once

#include <gtkmm/window.h>

#include <memory>
#include <optional>
#include <string>

#include "app/ClientConfig.h"
#include "app/CommandLine.h"
#include "app/FirstInputWatch.h"
#include "app/LauncherBossKey.h"
#include "app/LauncherFace.h"
#include "app/LauncherIcon.h"
#include "app/LauncherPointer.h"
#include "app/LauncherPortal.h"
#include "net/PortalEndpoints.h"
#include "platform/MessageBox.h"
#include "platform/UiPost.h"
#include "seam/Launcher.h"
#include "seam/SignInStore.h"
#include "skin/SkinPreload.h"

namespace zelvane {

// The launcher: a borderless, per-pixel-alpha window that frames the portal's
// sign-in page. It holds the player's sign-in state, which every other window
// reads and asks it to change through its seam, and owns those windows.
// Closing it ends the program.
class CMainWnd : public Gtk::Window, public IPortalHost, public IGameHost {
public:
    struct Options {
        StartMode mode = StartMode::kNormal;
        // Where static.ini lives, ending in '/'; the executable's folder when
        // empty.
        std::string module_dir;
        LauncherPeers peers;
        // Runs once the launcher has closed: the end of the application.
        std::function<void()> on_closed;
        // The face's pictures, when start-up decoded them ahead of time.
        SkinPreload* preload = nullptr;
        // What static.ini says, as the application read it; read from
        // module_dir when not handed in.
        std::optional<LauncherConfig> config;
    };

    explicit CMainWnd(Options options);
    ~CMainWnd() override;

    // Shared by the seams.
    const SignInStore& signin() const override { return m_signIn; }
    const PortalHosts& hosts() const override { return m_hosts; }
    void ConfirmExit() override;

    // IPortalHost
    void OpenGame(GameInfo game) override;
    // The text is read when the message is handled.
    void PassImText(std::string text) override;
    void PortalPageShown() override;
    void PortalPageLoaded() override { m_signIn.SetPageLoading(0); }
    void SetPayUrl(std::string address) override { m_signIn.SetPayUrl(std::move(address)); }
    void AccountNotBound() override { m_signIn.SetPromoFlag(0); }

    // IGameHost
    const std::string& module_dir() const override { return m_strModuleDir; }
    void PostCloseGame() override;
    void AccountBound() override { m_signIn.SetPromoFlag(1); }
    bool game_maximized() const override { return m_bMaximizeGame == 1; }
    void SetGameMaximized(bool maximized) override { m_bMaximizeGame = maximized ? 1 : 0; }
    const std::string& boss_key_name() const override { return m_bossKey.name(); }
    IBossKeyHost& boss_key_host() override { return m_bossKey; }
    bool GameHiddenByBossKey() const override {
        return m_bossKey.hidden() == LauncherBossKey::Hidden::kGame;
    }
    void AskForAttention(bool ask) override { m_icon.SetNeedsAttention(ask); }
    void ShowGameWindow(const std::string& activation_token) override;

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    bool on_delete_event(GdkEventAny* event) override;
    void on_show() override;
    void on_hide() override;

private:
    // Window tests look inside through this one door (tests/ui/LauncherPeer.h).
    friend class LauncherPeer;

    // WM_CLOSE: tears the launcher down in order and ends the program.
    void CloseLauncher();
    // WM_CLOSE_GAME: the game window goes and the launcher comes back at the
    // server list.
    void OnCloseGame();

    Options m_options;
    std::string m_strModuleDir;
    SignInStore m_signIn;
    // The servers from static.ini's [hosts], read once at start.
    PortalHosts m_hosts;
    LauncherFace m_face;
    Glib::RefPtr<Gdk::Pixbuf> m_hIcon;
    LauncherPointer m_pointer;
    LauncherPortal m_portal;
    std::unique_ptr<IGameWindow> m_pGameWnd;
    // Whether the game window opens, and stays, maximised.
    int m_bMaximizeGame = 1;
    // The customer-service text of the last "ShowIM", for the posted hand-over.
    std::string m_strImText;
    LauncherIcon m_icon;
    // The icon comes after the portal's page, or this long after the first
    // frame when the page has not come by then.
    static constexpr unsigned kTrayAtLatestSeconds = 5;
    LauncherBossKey m_bossKey;
    bool m_firstFrameDrawn = false;
    // While the portal's page is up, the player's first move gets a game
    // view host going.
    std::unique_ptr<FirstInputWatch> m_firstInput;
    bool m_closing = false;
    // "确定要退出吗？": one question up at a time.
    MessageBox m_exitBox;
    PostTarget m_post;
};

}  // namespace zelvane
