#pragma once

#include <gtkmm/window.h>

#include <memory>
#include <optional>
#include <string>

#include "base/LifeToken.h"
#include "gameview/GameViewController.h"
#include "platform/MessageBox.h"
#include "seam/Launcher.h"
#include "seam/WebSession.h"

namespace zelvane {

// The game page's life in the game window: its host, started for the game's
// address once the window has its X id and size; the player's portal session,
// handed to each host before it loads the page; what went wrong at a start;
// and F9, which reloads the page or brings up a new host.
class GameViewSession {
public:
    // A host waiting in `standby` (may be null) serves the first start.
    GameViewSession(IGameHost& launcher, IWebSession& web, std::string address,
                    GameViewStandby* standby);
    ~GameViewSession();
    GameViewSession(const GameViewSession&) = delete;
    GameViewSession& operator=(const GameViewSession&) = delete;

    GameViewController& host() { return m_host; }
    const GameViewController& host() const { return m_host; }

    // Starts the host in `window`, which must be realized.
    void Start(Gtk::Window& window);
    // F9.
    void Refresh();
    // Ends the host; no answer of the cookie reading arrives after.
    void Close();

private:
    void ReadPortalCookies();
    void SendPortalCookies();
    void ReportLaunch(const GameViewLaunch& launch, bool first);

    IGameHost& m_launcher;
    IWebSession& m_web;
    std::string m_address;
    GameViewStandby* m_standby;
    Gtk::Window* m_window = nullptr;
    GameViewController m_host;
    // The portal's cookies as the host takes them, once they are read.
    std::optional<std::string> m_portalCookies;
    MessageBox m_box;
    LifeToken m_life;
};

}  // namespace zelvane
