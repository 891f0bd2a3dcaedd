#include "app/LauncherBossKey.h"

#include "bosskey/X11Hotkey.h"
#include "platform/MessageBox.h"

namespace zelvane {

LauncherBossKey::LauncherBossKey(Windows windows)
    : m_windows(std::move(windows)),
      m_grab([this](const WindowActivation& activation) { Toggle(activation); },
             [this] { CheckWayBack(); }),
      m_hiding([this] { TellNoWayBack(); }) {}

void LauncherBossKey::Take(int packed, std::string name) {
    m_key = packed;
    m_name = std::move(name);
    if (m_key != -1) m_grab.Register(m_key);
}

bool LauncherBossKey::ReplaceBossKey(int packed, std::string name) {
    // A key that cannot be grabbed leaves the old one gone, yet the stored
    // value as it was.
    if (!m_grab.Replace(packed)) return false;
    m_key = packed;
    m_name = std::move(name);
    return true;
}

void LauncherBossKey::Release() {
    m_released = true;
    m_grab.Release();
}

void LauncherBossKey::Toggle(const WindowActivation& activation) {
    IGameWindow* game = m_windows.game();
    Gtk::Window& target = game ? game->window() : *m_windows.launcher;
    m_hiding.Toggle(
        target, game ? Hidden::kGame : Hidden::kLauncher, CanReturn(),
        [&] {
            if (game) {
                game->SetBossHidden();
            } else {
                m_windows.silence_launcher();
            }
        },
        activation);
}

void LauncherBossKey::BringBack() {
    const bool game_hidden = m_hiding.hidden() == Hidden::kGame;
    m_hiding.Forget();
    IGameWindow* game = m_windows.game();
    // The launcher's page gets its sound back as it shows; the game window's
    // own show does the same for the game.
    BossKeyHiding::Bring(game_hidden && game ? game->window() : *m_windows.launcher);
}

void LauncherBossKey::BringGame(const WindowActivation& activation) {
    IGameWindow* game = m_windows.game();
    if (!game) return;
    if (m_hiding.hidden() == Hidden::kGame) m_hiding.Forget();
    BossKeyHiding::Bring(game->window(), activation);
}

bool LauncherBossKey::CanReturn() const {
    return !X11Hotkey::OnlyWhileFocused() || m_grab.portal_ready() ||
           m_windows.icon() == Icon::kShown;
}

void LauncherBossKey::CheckWayBack() {
    if (m_released || CanReturn()) return;
    if (m_windows.hidden_start() && !m_windows.launcher->get_visible()) {
        // A hidden start is out of sight the way the key's hiding is: on a
        // Wayland desktop with no tray and no portal it would be a program
        // running where the player can never reach it.
        if (m_windows.icon() != Icon::kNone && !m_grab.portal_pending()) {
            BossKeyHiding::Bring(*m_windows.launcher);
        }
        return;
    }
    if (m_hiding.withdrawn()) BringBack();
}

void LauncherBossKey::TellNoWayBack() {
    if (m_toldNoWayBack) return;
    m_toldNoWayBack = true;
    ShowNoticeBox(
        {"此桌面无法隐藏窗口后再把它找回：既没有通知区域图标，也没有全局快捷键，"
         "所以老板键让窗口留在原处。\n"
         "在有通知区域（系统托盘）或支持全局快捷键的桌面上，老板键可以隐藏窗口，"
         "再按一次即可找回。",
         "老板键", MbButtons::kOk, MbIcon::kInformation});
}

}  // namespace zelvane
