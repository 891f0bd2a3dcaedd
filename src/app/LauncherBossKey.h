#pragma once

#include <gtkmm/window.h>

#include <functional>
#include <string>

#include "app/BossKeyGrab.h"
#include "app/BossKeyHiding.h"
#include "app/WindowActivation.h"
#include "seam/Launcher.h"

namespace zelvane {

// The boss key over the launcher's run: the key the player chose (static.ini's
// until the boss-key dialog replaces it, for this run), held from the desktop,
// and what a press does to the launcher's windows. It hides a window only
// while something can bring it back, and brings a hidden window back by
// itself when that way back goes.
class LauncherBossKey : public IBossKeyHost {
public:
    // What the player can see of the launcher's notification icon.
    enum class Icon { kNone, kOffered, kShown };
    // What the key acts on, asked at each press and at each change of the
    // ways back.
    struct Windows {
        // The launcher's own window: the key's target while no game runs.
        Gtk::Window* launcher = nullptr;
        // The game window while there is one.
        std::function<IGameWindow*()> game;
        // Silences the launcher's page as the key hides the launcher.
        std::function<void()> silence_launcher;
        std::function<Icon()> icon;
        // A hidden start that has not been on screen yet: it waits for the
        // icon, as a window the key hid does.
        std::function<bool()> hidden_start;
    };
    using Hidden = BossKeyHiding::Hidden;

    explicit LauncherBossKey(Windows windows);
    LauncherBossKey(const LauncherBossKey&) = delete;
    LauncherBossKey& operator=(const LauncherBossKey&) = delete;

    // IBossKeyHost
    int boss_key() const override { return m_key; }
    bool ReplaceBossKey(int packed, std::string name) override;
    // The key's name for the player.
    const std::string& name() const { return m_name; }

    // Takes the key static.ini names (-1: none).
    void Take(int packed, std::string name);
    // Lets the key go for good: the launcher is closing, and nothing the
    // key hid comes back any more.
    void Release();

    // The key's press: on the game window if there is one, else on the
    // launcher. A window it brings back goes with `activation`.
    void Toggle(const WindowActivation& activation = {});
    Hidden hidden() const { return m_hiding.hidden(); }
    // Whatever brought the window back, the key's hiding is over.
    void Forget() { m_hiding.Forget(); }
    // The icon's click: what the key hid comes back; the launcher when the
    // key hid nothing or its game window has gone.
    void BringBack();
    // The game window comes back and to the front, whatever took it away.
    void BringGame(const WindowActivation& activation);
    // A way back may have gone (an icon's host, a tray, the portal): a window
    // the key hid comes back rather than stay out of reach. So does the
    // launcher of a hidden start once the tray and the portal have answered
    // and neither can show it.
    void CheckWayBack();

private:
    // The key itself where its grab sees every press, the portal holding it,
    // or an icon the player can see.
    bool CanReturn() const;
    // The desktop neither brings a hidden window back nor minimises one.
    void TellNoWayBack();

    Windows m_windows;
    // Packed as static.ini keeps it.
    int m_key = -1;
    std::string m_name = "无";
    bool m_released = false;
    bool m_toldNoWayBack = false;
    BossKeyGrab m_grab;
    BossKeyHiding m_hiding;
};

}  // namespace zelvane
