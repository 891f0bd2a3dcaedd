#pragma once

#include <gtkmm/drawingarea.h>
#include <gtkmm/window.h>

#include <string>
#include <vector>

#include "app/CMainWnd.h"
#include "seam/Launcher.h"

namespace zelvane::testing {

// Records what the launcher asks of the windows it owns.
struct PeerLog {
    int games_made = 0;
    int portals_made = 0;
    std::vector<std::string> calls;
};

class FakeGame : public IGameWindow {
public:
    explicit FakeGame(PeerLog& log) : m_log(log) {
        m_window.set_title("fake game");
        m_window.set_default_size(200, 100);
    }
    ~FakeGame() override { m_log.calls.push_back("game deleted"); }
    Gtk::Window& window() override { return m_window; }
    void Maximize() override { m_log.calls.push_back("game maximize"); }
    void Close() override {
        m_log.calls.push_back("game close");
        m_window.hide();
    }
    void StartCustomerService(const std::string& text) override {
        m_log.calls.push_back("service " + text);
    }
    void SetBossHidden() override { m_log.calls.push_back("game boss hidden"); }

private:
    PeerLog& m_log;
    Gtk::Window m_window;
};

class FakePortal : public IPortalDialog {
public:
    explicit FakePortal(PeerLog& log) : m_log(log) {}
    Gtk::Widget& widget() override { return m_area; }
    void Reload() override { m_log.calls.push_back("portal reload"); }
    void Close() override { m_log.calls.push_back("portal close"); }

private:
    PeerLog& m_log;
    Gtk::DrawingArea m_area;
};

inline LauncherPeers FakePeers(PeerLog& log) {
    LauncherPeers peers;
    peers.make_game = [&log](ILauncher&, const GameInfo&) {
        ++log.games_made;
        return std::make_unique<FakeGame>(log);
    };
    peers.make_portal = [&log](ILauncher&) {
        ++log.portals_made;
        return std::make_unique<FakePortal>(log);
    };
    return peers;
}

}  // namespace zelvane::testing
