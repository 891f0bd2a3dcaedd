#pragma once

#include <gtkmm/box.h>
#include <gtkmm/socket.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/LifeToken.h"
#include "gameview/GameViewLauncher.h"
#include "gameview/HostErrorPanel.h"
#include "gameview/ViewChannel.h"

namespace zelvane {

// The game page's sound as its host last reported it.
struct GamePageAudio {
    bool muted = false;
    bool playing = false;
};

// The game window's hold on its game view host: starts it for the socket,
// into which the host plugs its view by itself, sends it the window's
// commands over the channel, and notices when it ends. While no host serves the game
// area (it could not be started, or it ended) the area shows our own page,
// whose "重试" starts a new host for the same address.
class GameViewController {
public:
    GameViewController();
    ~GameViewController();
    GameViewController(const GameViewController&) = delete;
    GameViewController& operator=(const GameViewController&) = delete;

    // What the window places in its game area: the socket the view is
    // embedded in, or our page in its place.
    Gtk::Widget& widget() { return m_area; }
    Gtk::Socket& socket() { return m_socket; }
    const HostErrorPanel& panel() const { return m_panel; }
    bool PanelShown() const { return m_panel.get_visible(); }

    // Starts the host from `moduleDir` for the socket `socketXid` (this
    // controller's, realized) on `address`, and keeps them for a restart. A
    // host waiting in `standby` (may be null) serves the first start.
    GameViewLaunch Start(const std::string& moduleDir, unsigned long socketXid,
                         const std::string& address, GameViewStandby* standby = nullptr);
    // Starts a new host as the last Start did, once a host it started has
    // ended or the start failed; nothing otherwise.
    std::optional<GameViewLaunch> Restart();
    // No host serves the game area: F9 and "重试" start one.
    bool NeedsRestart() const { return !m_closed && (m_hostEnded || m_startFailed); }
    // Restart, and tells the owner how it went.
    void Retry();
    void set_on_restart(std::function<void(const GameViewLaunch&)> on_restart) {
        m_onRestart = std::move(on_restart);
    }

    // Runs each time a host has been started, before anything else is sent
    // to it. The host reads what is sent from its start on, while its view
    // is still being made.
    void set_on_started(std::function<void()> on_started) { m_onStarted = std::move(on_started); }

    // Sends a command to the host while one runs; false when none was
    // started or it ended.
    bool Send(uint32_t code, const std::string& text);
    // Sends the portal's cookie lines in as many messages as they need.
    bool SendCookies(const std::string& lines);
    // The boss key hid the window, or showed it again: the page goes silent
    // and sees itself hidden, or comes back. A host started meanwhile hears
    // it as soon as it is started.
    void SetPageHidden(bool hidden);
    bool PageHidden() const { return m_pageHidden; }
    GamePageAudio PageAudio() const { return m_pageAudio; }

    // A host was started and has not ended.
    bool Serving() const { return m_serving; }
    // The X window of the host's plug, while the socket holds it.
    std::optional<unsigned long> ViewId() const;
    bool Embedded() const { return static_cast<bool>(m_socket.get_plug_window()); }
    // A host that was started has ended since, or broke off the channel. A
    // start that failed is no host that ended.
    bool HostEnded() const { return m_hostEnded; }
    // The process of the host started last, while it may run.
    pid_t HostPid() const { return m_channel.host_pid(); }

    // Tells the host to close its page and hangs up; nothing is started after.
    void Close();

    // The host's reports other than its page's sound, on the UI thread.
    void set_on_report(std::function<void(uint32_t code, const std::string& text)> handler) {
        m_onReport = std::move(handler);
    }

private:
    void OnMessage(uint32_t code, const std::string& text);
    void OnPlugAdded();
    void OnHostEnded();
    void OnHostExited();
    GameViewLaunch Launch();
    void ShowPanel(HostErrorText text);

    Gtk::Box m_area;
    Gtk::Socket m_socket;
    HostErrorPanel m_panel;
    ViewChannel m_channel;
    bool m_serving = false;
    std::string m_moduleDir;
    std::string m_address;
    GameViewStandby* m_standby = nullptr;
    unsigned long m_socketXid = 0;
    std::function<void()> m_onStarted;
    std::function<void(const GameViewLaunch&)> m_onRestart;
    bool m_hostEnded = false;
    bool m_startFailed = false;
    bool m_closed = false;
    bool m_pageHidden = false;
    GamePageAudio m_pageAudio;
    std::function<void(uint32_t, const std::string&)> m_onReport;
    // Which start a host's exit belongs to: the exit of a host that was
    // replaced says nothing of the one running now.
    unsigned m_launches = 0;
    // Lets a host's exit, which can come after this object is gone, find out
    // that it is.
    LifeToken m_life;
};

}  // namespace zelvane
