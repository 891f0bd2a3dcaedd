#pragma once

#include <gtkmm/window.h>

#include <string>
#include <vector>

#include "app/CMainWnd.h"
#include "app/LauncherPeers.h"

namespace zelvane::testing {

// Records what the launcher asks of the windows it owns.
struct PeerLog {
    int games_made = 0;
    int portals_made = 0;
    std::vector<std::string> calls;
    // The launcher's top-left screen corner when each portal was placed.
    int placed_x = -1, placed_y = -1;
};

class FakeGame : public IGameWindow {
public:
    explicit FakeGame(PeerLog& log) : log_(log) {
        window_.set_title("fake game");
        window_.set_default_size(200, 100);
    }
    ~FakeGame() override { log_.calls.push_back("game deleted"); }
    Gtk::Window& window() override { return window_; }
    void Maximize() override { log_.calls.push_back("game maximize"); }
    void Close() override {
        log_.calls.push_back("game close");
        window_.hide();
    }
    void StartCustomerService(const std::string& text) override {
        log_.calls.push_back("service " + text);
    }

private:
    PeerLog& log_;
    Gtk::Window window_;
};

class FakePortal : public IPortalDialog {
public:
    explicit FakePortal(PeerLog& log) : log_(log) {
        window_.set_decorated(false);
        window_.set_title("fake portal");
    }
    Gtk::Window& window() override { return window_; }
    void Place(int x, int y) override {
        log_.placed_x = x;
        log_.placed_y = y;
        window_.move(x, y);
    }
    void Reload() override { log_.calls.push_back("portal reload"); }
    void Close() override { log_.calls.push_back("portal close"); }

private:
    PeerLog& log_;
    Gtk::Window window_;
};

inline LauncherPeers FakePeers(PeerLog& log) {
    LauncherPeers peers;
    peers.make_game = [&log](CMainWnd&) {
        ++log.games_made;
        return std::make_unique<FakeGame>(log);
    };
    peers.make_portal = [&log](CMainWnd&) {
        ++log.portals_made;
        return std::make_unique<FakePortal>(log);
    };
    return peers;
}

}  // namespace zelvane::testing
