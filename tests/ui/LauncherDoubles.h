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
    explicit FakePortal(PeerLog& log) : log_(log) {}
    Gtk::Widget& widget() override { return area_; }
    void Reload() override { log_.calls.push_back("portal reload"); }
    void Close() override { log_.calls.push_back("portal close"); }

private:
    PeerLog& log_;
    Gtk::DrawingArea area_;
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
