#pragma once

#include <gtkmm/fixed.h>
#include <gtkmm/window.h>

#include <memory>
#include <optional>
#include <string>

#include "app/BossKeyGrab.h"
#include "app/BossKeyHiding.h"
#include "app/ClientConfig.h"
#include "app/CommandLine.h"
#include "app/FirstInputWatch.h"
#include "app/LauncherFace.h"
#include "app/LauncherTray.h"
#include "net/PortalEndpoints.h"
#include "platform/MessageBox.h"
#include "platform/Screen.h"
#include "platform/UiPost.h"
#include "seam/Launcher.h"
#include "seam/SignInStore.h"
#include "skin/HoverButtons.h"
#include "skin/SkinImage.h"
#include "skin/SkinPreload.h"

namespace zelvane {

// The launcher: a borderless, per-pixel-alpha window that frames the portal's
// sign-in page. It holds the player's sign-in state, which every other window
// reads and asks it to change through its seam, and owns those windows.
// Closing it ends the program.
class CMainWnd : public Gtk::Window, public IPortalHost, public IGameHost, public IBossKeyHost {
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
    const std::string& boss_key_name() const override { return m_strHotkeyName; }
    IBossKeyHost& boss_key_host() override { return *this; }
    bool GameHiddenByBossKey() const override { return boss_hidden() == BossHidden::kGame; }
    void AskForAttention(bool ask) override;
    void ShowGameWindow(const std::string& activation_token) override;

    // IBossKeyHost
    int boss_key() const override { return m_nHotkey; }
    bool ReplaceBossKey(int packed, std::string name) override;
    // The boss key's action: the game window if there is one, else the
    // launcher. A window it brings back goes with `activation`.
    void ToggleBossKey(const WindowActivation& activation = {});
    // Which window the boss key has hidden, for the notification icon to show.
    using BossHidden = BossKeyHiding::Hidden;
    BossHidden boss_hidden() const { return m_bossHide.hidden(); }
    // WM_CLOSE: tears the launcher down in order and ends the program.
    void CloseLauncher();

    // The notification icon's events: a button press on the XEmbed icon (the
    // double click and the right-click menu), and what they lead to. The icon on
    // the session bus reaches the same handlers.
    bool OnTrayButton(GdkEventButton* event);
    void OnTrayDoubleClick();
    void OnTrayExit();

    // Which notification icon the desktop shows: the one on the session bus
    // where a watcher took it, else the XEmbed one; none while that is open.
    using TrayKind = LauncherTray::Kind;
    TrayKind tray_kind() const { return m_tray ? m_tray->kind() : TrayKind::kNone; }
    // Where the XEmbed icon sits on the screen; nothing while it is not docked.
    std::optional<ScreenRect> TrayIconArea() const {
        return m_tray ? m_tray->IconArea() : std::nullopt;
    }

    int CloseState() const { return m_face.state(LauncherFace::kCloseButton); }
    int MinState() const { return m_face.state(LauncherFace::kMinButton); }
    bool BossKeyRegistered() const { return m_bossKey.registered(); }
    // The desktop's portal holds the key.
    bool BossKeyWithPortal() const { return m_bossKey.portal_ready(); }
    bool TrayMenuShown() const { return m_tray && m_tray->MenuShown(); }
    // Whether the notification icon asks for the player's attention.
    bool TrayNeedsAttention() const { return m_tray && m_tray->needs_attention(); }

    // What tests and start-up look at.
    IPortalDialog* portal() const { return m_pPortalDlg.get(); }
    IGameWindow* game() const { return m_pGameWnd.get(); }
    bool portal_created() const { return m_bPortalCreated == 1; }
    const std::string& ini_path() const { return m_strIniPath; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    bool on_motion_notify_event(GdkEventMotion* event) override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_delete_event(GdkEventAny* event) override;
    void on_show() override;
    void on_hide() override;

private:
    std::string m_strModuleDir;
    // 0 after a hidden start until the first show makes the portal dialog.
    int m_bPortalCreated = 1;
    int m_nWidth = 0;
    int m_nHeight = 0;
    // In the face's own pixels.
    SkinRect m_rcPortal{409, 230, 1109, 660};
    std::unique_ptr<IPortalDialog> m_pPortalDlg;
    std::string m_strIniPath;
    // The servers from static.ini's [hosts], read once at start.
    PortalHosts m_hosts;
    std::unique_ptr<IGameWindow> m_pGameWnd;

    void Compose();
    void CreatePortalDialog();
    void AddTrayIcon();
    void OnCloseGame();
    void OnPassImText();
    void SetHandCursor(bool hand);

    Options m_options;
    SignInStore m_signIn;
    // Whether the game window opens, and stays, maximised.
    int m_bMaximizeGame = 1;
    // The boss key, packed as static.ini keeps it (-1: none), and its name:
    // static.ini's until the boss-key dialog replaces it, for this run.
    int m_nHotkey = -1;
    std::string m_strHotkeyName = "无";
    // The customer-service text of the last "ShowIM", for the posted hand-over.
    std::string m_strImText;
    LauncherFace m_face;
    Glib::RefPtr<Gdk::Pixbuf> m_hIcon;
    bool m_firstFrameDrawn = false;
    // While the portal's page is up, the player's first move gets a game
    // view host going.
    std::unique_ptr<FirstInputWatch> m_firstInput;
    bool m_handCursor = false;
    bool m_closing = false;
    // Holds the portal dialog over the face.
    Gtk::Fixed m_fixed;
    std::unique_ptr<LauncherTray> m_tray;
    // The icon comes after the portal's page, or this long after the first
    // frame when the page has not come by then.
    static constexpr unsigned kTrayAtLatestSeconds = 5;
    sigc::connection m_trayLater;
    BossKeyGrab m_bossKey;
    void RegisterBossKey(int packed);
    BossKeyHiding m_bossHide;
    // Whether something can bring back a window the boss key hides, at this
    // moment: the key itself where its grab sees every press, the portal
    // holding it, or a notification icon the player can see.
    bool BossKeyCanReturn() const;
    // The way back may have gone: a window the key hid comes back by itself
    // rather than stay out of reach. So does the launcher of a hidden start
    // once the tray and the portal have answered and neither can show it.
    void CheckBossKeyWayBack();
    // The desktop neither brings a hidden window back nor minimises one.
    void TellNoWayBack();
    bool m_toldNoWayBack = false;
    // "确定要退出吗？": one question up at a time.
    MessageBox m_exitBox;
    PostTarget m_post;
};

}  // namespace zelvane
