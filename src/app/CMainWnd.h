#pragma once

#include <gtkmm/fixed.h>
#include <gtkmm/menu.h>
#include <gtkmm/statusicon.h>
#include <gtkmm/window.h>

#include <memory>
#include <optional>
#include <string>

#include "app/CommandLine.h"
#include "bosskey/X11Hotkey.h"
#include "net/PortalEndpoints.h"
#include "platform/Screen.h"
#include "platform/UiPost.h"
#include "seam/Launcher.h"
#include "skin/HoverButtons.h"
#include "skin/SkinImage.h"
#include "skin/SkinPreload.h"
#include "tray/PortalShortcut.h"
#include "tray/StatusNotifierItem.h"

namespace zelvane {

// The launcher: a borderless, per-pixel-alpha window that frames the portal's
// sign-in page, and the hub every other window reads and writes the player's
// sign-in state through. Closing it ends the program.
class CMainWnd : public Gtk::Window, public ILauncher, public SignInState {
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
    };

    explicit CMainWnd(Options options);
    ~CMainWnd() override;

    // The process-wide launcher, or null when there is none.
    static CMainWnd* Instance();

    // ILauncher
    SignInState& state() override { return *this; }
    const PortalHosts& hosts() const override { return m_hosts; }
    const std::string& module_dir() const override { return m_strModuleDir; }
    void OpenGame(GameInfo game) override;
    void PostCloseGame() override;
    void PassImText(std::string text) override;
    void ConfirmExit() override;
    bool ReplaceBossKey(int packed) override;
    void ClearWebData(std::function<void()> done) override;
    void ReadCookies(const std::string& url, CookiesReady done) override;
    std::unique_ptr<IServiceChat> MakeServiceChat(ServiceChatOptions options) override;
    void PortalPageShown() override;
    bool GameHiddenByBossKey() const override { return m_bossHidden == BossHidden::kGame; }
    void AskForAttention(bool ask) override;
    void ShowGameWindow() override;

    // WM_PASS_IM_TEXT: the text is read when the message is handled.
    void PostPassImText();
    // The boss key's action: the game window if there is one, else the launcher.
    void ToggleBossKey();
    // Which window the boss key has hidden, for the notification icon to show.
    enum class BossHidden { kNone, kLauncher, kGame };
    BossHidden boss_hidden() const { return m_bossHidden; }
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
    enum class TrayKind { kNone, kStatusNotifier, kXEmbed };
    TrayKind tray_kind() const;
    // Where the XEmbed icon sits on the screen; nothing while it is not docked.
    std::optional<ScreenRect> TrayIconArea() const;

    int CloseState() const { return m_buttons.state(kCloseButton); }
    int MinState() const { return m_buttons.state(kMinButton); }
    bool BossKeyRegistered() const { return m_hotkey.registered() || m_portalKeyReady; }
    bool TrayMenuShown() const { return m_trayMenu && m_trayMenu->get_visible(); }
    // Whether the notification icon asks for the player's attention.
    bool TrayNeedsAttention() const { return m_trayItem && m_trayItem->needs_attention(); }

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
    static constexpr int kCloseButton = 0;
    static constexpr int kMinButton = 1;

    std::string m_strModuleDir;
    // 0 after a hidden start until the first show makes the portal dialog.
    int m_bPortalCreated = 1;
    int m_nWidth = 0;
    int m_nHeight = 0;
    SkinRect m_rcClose{1122, 204, 1142, 224};
    SkinRect m_rcMin{1082, 205, 1108, 220};
    SkinRect m_rcPortal{409, 230, 1109, 660};
    std::unique_ptr<IPortalDialog> m_pPortalDlg;
    std::string m_strIniPath;
    // The servers from static.ini's [hosts], read once at start.
    PortalHosts m_hosts;
    std::unique_ptr<IGameWindow> m_pGameWnd;

    void Compose();
    std::vector<SkinLayer> FaceLayers() const;
    bool LoadImage(int id, std::unique_ptr<SkinImage>& out);
    void CreatePortalDialog();
    void AddTrayIcon();
    void RemoveTrayIcon();
    void ShowStatusIcon(bool show);
    void ShowTrayMenuAt(int x, int y);
    void OnCloseGame();
    void OnPassImText();
    void SetHandCursor(bool hand);

    Options m_options;
    std::unique_ptr<SkinImage> m_pImgBack;
    std::unique_ptr<SkinImage> m_pImgClose;
    std::unique_ptr<SkinImage> m_pImgMin;
    Glib::RefPtr<Gdk::Pixbuf> m_hIcon;
    // The same icon as the session bus carries it.
    std::vector<TrayPixmap> m_trayPixmaps;
    HoverButtons m_buttons{{m_rcClose, m_rcMin}};
    // The button the last left press went down on, or -1.
    int m_pressedButton = -1;
    bool m_firstFrameDrawn = false;
    // The portal's page is up and the player has not touched the launcher
    // since: their first move gets a game view host going.
    bool m_prestartArmed = false;
    bool m_prestartFilter = false;
    int m_inputOpcode = -1;  // the X input extension's, whose events the toolkit takes
    static GdkFilterReturn OnRawEvent(GdkXEvent* xevent, GdkEvent* event, gpointer self);
    bool m_handCursor = false;
    bool m_closing = false;
    // Holds the portal dialog over the face.
    Gtk::Fixed m_fixed;
    std::unique_ptr<StatusNotifierItem> m_trayItem;
    // The XEmbed icon, made only where no watcher holds the item.
    Glib::RefPtr<Gtk::StatusIcon> m_tray;
    std::unique_ptr<Gtk::Menu> m_trayMenu;
    X11Hotkey m_hotkey;
    // Where the display gives the key grab only the keys pressed in our own
    // windows (XWayland), the desktop's portal is asked for the boss key too;
    // once it has it, the grab is let go, so one press is never taken twice.
    std::unique_ptr<PortalShortcut> m_portalKey;
    bool m_portalKeyReady = false;
    void RegisterBossKey(int packed);
    BossHidden m_bossHidden = BossHidden::kNone;
    // The boss key minimised that window rather than hiding it.
    bool m_bossMinimised = false;
    // Whether something can bring back a window the boss key hides.
    bool BossKeyCanReturn() const;
    PostTarget m_post;
};

}  // namespace zelvane
