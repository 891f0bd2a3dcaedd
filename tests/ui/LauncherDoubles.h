#pragma once

#include <glibmm/main.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/CMainWnd.h"
#include "seam/Launcher.h"
#include "seam/WebSession.h"

namespace zelvane::testing {

// Records what the launcher asks of the windows it owns.
struct PeerLog {
    int games_made = 0;
    // The address of the game made last.
    std::string game_address;
    int portals_made = 0;
    // Whether the portal's page comes up at once, as a page on a fast local
    // server does; else it never finishes loading.
    bool portal_page_shows = true;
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
    FakePortal(PeerLog& log, IPortalHost& launcher) : m_log(log) {
        if (!log.portal_page_shows) return;
        m_shown = Glib::signal_idle().connect([&launcher] {
            launcher.PortalPageShown();
            return false;
        });
    }
    ~FakePortal() override { m_shown.disconnect(); }
    Gtk::Widget& widget() override { return m_area; }
    void Reload() override { m_log.calls.push_back("portal reload"); }
    void Close() override { m_log.calls.push_back("portal close"); }
    void SetHidden(bool) override {}
    void SetScale(int, int, double) override {}

private:
    PeerLog& m_log;
    Gtk::DrawingArea m_area;
    sigc::connection m_shown;
};

// The web session a test's game windows get. Each call goes to the test's own
// answer if it has one, else to `engine` (the real one, for tests that run a
// portal page), else gets what a client without the web module gets: no
// cookies, nothing to clear, no pop-ups and no chat.
struct TestWebSession : IWebSession {
    IWebSession* engine = nullptr;
    std::function<void(const std::string& url, CookiesReady done)> read_cookies;
    std::function<void(std::function<void()> done)> clear_data;
    std::function<std::unique_ptr<IWebPopup>(const WebPopupOptions& options)> make_popup;
    std::function<std::unique_ptr<IServiceChat>(ServiceChatOptions options)> make_chat;

    void ReadCookies(const std::string& url, CookiesReady done) override {
        if (read_cookies) return read_cookies(url, std::move(done));
        if (engine) return engine->ReadCookies(url, std::move(done));
        done({});
    }
    void ClearDataExceptCookies(std::function<void()> done) override {
        if (clear_data) return clear_data(std::move(done));
        if (engine) return engine->ClearDataExceptCookies(std::move(done));
        if (done) done();
    }
    std::unique_ptr<IWebPopup> MakePopup(const WebPopupOptions& options) override {
        if (make_popup) return make_popup(options);
        return engine ? engine->MakePopup(options) : nullptr;
    }
    std::unique_ptr<IServiceChat> MakeServiceChat(ServiceChatOptions options) override {
        if (make_chat) return make_chat(std::move(options));
        return engine ? engine->MakeServiceChat(std::move(options)) : nullptr;
    }
};

// The session of a client without the web module.
inline IWebSession& NoWeb() {
    static TestWebSession none;
    return none;
}

inline LauncherPeers FakePeers(PeerLog& log) {
    LauncherPeers peers;
    peers.make_game = [&log](IGameHost&, const GameInfo& game) {
        ++log.games_made;
        log.game_address = game.address;
        return std::make_unique<FakeGame>(log);
    };
    peers.make_portal = [&log](IPortalHost& launcher) {
        ++log.portals_made;
        return std::make_unique<FakePortal>(log, launcher);
    };
    return peers;
}

}  // namespace zelvane::testing
