#pragma once

#include <functional>
#include <memory>
#include <string>

#include "net/PortalEndpoints.h"

namespace Gtk {
class Widget;
class Window;
}  // namespace Gtk

namespace zelvane {

// The game a portal page asked for: "address|id|server name".
struct GameInfo {
    std::string address = {};
    std::string ignored = {};
    std::string server_name = {};
};

// Who signed in and what the portal said of the account, which the windows
// read through the launcher's SignInStore. Only the launcher writes it: the
// other windows tell it through their seam below. The names are the ones the
// windows have always used for these fields.
struct SignInState {
    std::string m_strUid;
    std::string m_strSuid;
    // The server of the game the portal opened last.
    std::string m_strServerName;
    // The pay address the portal handed over, if any.
    std::string m_strPayUrl;
    // 1 until the portal's first page has loaded.
    int m_bPageLoading = 1;
    // 0 once the portal says the account is not bound yet (the bind button
    // shows); 1 again when it is bound.
    int m_bPromoFlag = 1;
};

class SignInStore;

// What the portal dialog asks of the launcher that owns it.
class IPortalHost {
public:
    virtual ~IPortalHost() = default;
    virtual const SignInStore& signin() const = 0;
    // The portal's hosts, read once at start.
    virtual const PortalHosts& hosts() const = 0;
    // WM_OPEN_GAME: open (or show) the game window with this game and hide
    // the launcher.
    virtual void OpenGame(GameInfo game) = 0;
    // WM_PASS_IM_TEXT, posted: the customer-service text for the game window.
    virtual void PassImText(std::string text) = 0;
    // "确定要退出吗？": on OK the program ends.
    virtual void ConfirmExit() = 0;
    // The portal's page is on screen: the player is about to sign in and pick
    // a server.
    virtual void PortalPageShown() = 0;
    // The portal's first page has loaded.
    virtual void PortalPageLoaded() = 0;
    // The pay address the portal hands over.
    virtual void SetPayUrl(std::string address) = 0;
    // The portal says the account is not bound yet.
    virtual void AccountNotBound() = 0;
};

// What the boss-key dialog asks of the launcher, which holds the key for the
// whole run.
class IBossKeyHost {
public:
    virtual ~IBossKeyHost() = default;
    // The key packed as static.ini keeps it; -1: none.
    virtual int boss_key() const = 0;
    // Replaces the registered boss key, named `name` for the player; false
    // when the new key cannot be grabbed (no boss key is active then).
    virtual bool ReplaceBossKey(int packed, std::string name) = 0;
};

// What the game window and its parts ask of the launcher that owns them.
class IGameHost {
public:
    virtual ~IGameHost() = default;
    virtual const SignInStore& signin() const = 0;
    virtual const PortalHosts& hosts() const = 0;
    // The program's folder, ending in '/': where the game view host and the
    // customer-service plug-in live.
    virtual const std::string& module_dir() const = 0;
    // WM_CLOSE_GAME, posted: close the game window and show the launcher.
    virtual void PostCloseGame() = 0;
    // "确定要退出吗？": on OK the program ends.
    virtual void ConfirmExit() = 0;
    // The bind pop-up says the account is bound now.
    virtual void AccountBound() = 0;
    // Whether the game window opens, and stays, maximised: it outlives the
    // window, which a return to the server list closes.
    virtual bool game_maximized() const = 0;
    virtual void SetGameMaximized(bool maximized) = 0;
    // The boss key's name, for the player, and the dialog that changes it.
    virtual const std::string& boss_key_name() const = 0;
    virtual IBossKeyHost& boss_key_host() = 0;
    // Whether the boss key has the game window out of sight now.
    virtual bool GameHiddenByBossKey() const = 0;
    // The notification icon asks for the player's attention, or no longer.
    virtual void AskForAttention(bool ask) = 0;
    // Brings the game window back on screen and to the front, whatever took it
    // away (the boss key included). `activation_token`: the one the desktop
    // gave for the player's act that asks for it, or empty.
    virtual void ShowGameWindow(const std::string& activation_token) = 0;
};

// What the launcher asks of the game window it owns.
class IGameWindow {
public:
    virtual ~IGameWindow() = default;
    virtual Gtk::Window& window() = 0;
    virtual void Maximize() = 0;
    // WM_CLOSE: tears the window down; the launcher deletes the object after.
    virtual void Close() = 0;
    // Hands the customer-service text over (WM_PASS_IM_TEXT).
    virtual void StartCustomerService(const std::string& text) = 0;
    // The boss key hides the window: its pages go silent and see themselves
    // hidden until the window is shown again, however it comes back.
    // Minimising is no hiding: players minimise to listen.
    virtual void SetBossHidden() = 0;
};

// The portal dialog's size on the launcher's face.
inline constexpr int kPortalWidth = 700;
inline constexpr int kPortalHeight = 430;

// What the launcher asks of the portal dialog it owns.
class IPortalDialog {
public:
    virtual ~IPortalDialog() = default;
    // The dialog's face, which the launcher places over its portal area and
    // shows and hides with itself.
    virtual Gtk::Widget& widget() = 0;
    // The browser's refresh.
    virtual void Reload() = 0;
    // The dialog's cancel operation, run when the launcher closes.
    virtual void Close() = 0;
    // The boss key hid the launcher, or showed it again (IWebPopup).
    virtual void SetHidden(bool hidden) = 0;
    // The launcher draws its face at `zoom` of its size, where the screen has
    // no room for all of it: the dialog takes width x height in place of
    // kPortalWidth x kPortalHeight and draws its page at that zoom, so that
    // the page lays out at the size it was made for.
    virtual void SetScale(int width, int height, double zoom) = 0;
};

// How the launcher makes the windows it owns. The application wires the real
// windows; a launcher without a maker simply has no such window.
struct LauncherPeers {
    std::function<std::unique_ptr<IGameWindow>(IGameHost&, const GameInfo&)> make_game;
    std::function<std::unique_ptr<IPortalDialog>(IPortalHost&)> make_portal;
    // Gets a game view host going ahead of the game window, while the player
    // picks a server; without it each game window starts its own.
    std::function<void()> prestart_game_view;
    // Starts bringing in what make_portal needs, as the launcher's first frame
    // goes to the screen; without it make_portal loads it when called.
    std::function<void()> preload_portal;
};

}  // namespace zelvane
