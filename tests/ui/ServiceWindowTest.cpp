#include "common/TestServers.h"  // before any X11 header, whose macros clash with it

#include <gtest/gtest.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/icontheme.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "DevPortal.h"
#include "GameTestKit.h"
#include "LauncherDoubles.h"
#include "LauncherPeer.h"
#include "UiTest.h"
#include "WebTest.h"
#include "app/CMainWnd.h"
#include "browser/CWebDlg.h"
#include "browser/WebEngine.h"
#include "common/TempDir.h"
#include "game/CVavorGame.h"
#include "service/RecordingPlugin.h"
#include "service/ServiceNotify.h"
#include "skin/SkinImage.h"
#include "tray/TestNotifications.h"
#include "tray/TestWatcher.h"

namespace zelvane {
namespace {

using namespace zelvane::testing;

// Whether the service button's picture is on the screen where the layout puts
// it: every opaque pixel of a grid over the picture shows as in the picture.
bool ServiceButtonShows(CVavorGame& game) {
    std::unique_ptr<SkinImage> picture;
    if (!LoadSkinPng(160, picture) || !picture->decoded()) return false;
    const SkinRect r = game.layout().service;
    if (r.empty()) return false;
    int x0 = 0, y0 = 0;
    WindowOrigin(game, x0, y0);
    const Cairo::RefPtr<Cairo::ImageSurface>& surface = picture->surface();
    surface->flush();
    int opaque = 0;
    for (int y = 1; y < r.height() && y < surface->get_height(); y += 4) {
        const auto* row =
            reinterpret_cast<const uint32_t*>(surface->get_data() + y * surface->get_stride());
        for (int x = 1; x < r.width() && x < surface->get_width(); x += 4) {
            if (row[x] >> 24 != 0xFF) continue;
            ++opaque;
            if (ScreenPixel(x0 + r.left + x, y0 + r.top + y) != (row[x] & 0xFFFFFF)) return false;
        }
    }
    return opaque > 0;
}

// A chat window stand-in: records what the game window asks of it and keeps
// its way of asking to be closed.
struct ChatLog {
    int made = 0;
    int shown = 0;
    int closed = 0;
    std::string link;
    bool show_on_load = false;
    std::function<void()> close_me;
    // The page names the agent.
    std::function<void(const std::string&)> name_agent;
};

class FakeChat : public IServiceChat {
public:
    explicit FakeChat(ChatLog& log) : m_log(log) {}
    void Show() override { ++m_log.shown; }
    void Close() override { ++m_log.closed; }
    Gtk::Widget& widget() override { return m_face; }
    void SetHidden(bool) override {}

private:
    ChatLog& m_log;
    Gtk::EventBox m_face;
};

// What the local portal saw of one kind of request.
struct Seen {
    std::string target;
    std::string cookies;
};

class ServiceWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // The sign-in page starts the player's session.
        server.server().Get("/game/s/qzta/", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Set-Cookie", "portal_session=s3cr3t; Path=/; HttpOnly");
            res.set_content(
                "<html><head><script>document.cookie='uid=42; path=/';</script>"
                "</head><body>sign in</body></html>",
                "text/html");
        });
        server.server().Get("/play/", [this](const httplib::Request& req, httplib::Response& res) {
            Record(plays, req);
            // The game keeps a cookie of its own.
            res.set_content(
                "<html><body style='margin:0;background:#123456'><script>"
                "document.cookie = 'game_only=1; path=/'; fetch('/played');"
                "</script></body></html>",
                "text/html");
        });
        server.server().Get("/played", [this](const httplib::Request& req, httplib::Response&) {
            Record(played, req);
        });
        // The heartbeat: "1" goes on. A held answer keeps the worker waiting.
        server.server().Get("/", [this](const httplib::Request& req, httplib::Response& res) {
            Record(heartbeats, req);
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return !hold_heartbeat; });
            res.set_content("1", "text/plain");
        });
        server.Start();
        MakeFolder("Zelvane Game");
    }

    // A program folder of its own: a plug-in, once loaded, stays for the
    // process, so each plug-in the test uses lies in a folder of its own.
    void MakeFolder(const std::string& name) {
        folder = MakeProgramFolder(
            dir.path(), ZELVANE_TROBELIX,
            "[qzta]\nstart=1\n[hosts]\nportal=" + server.Host() + "\nservice=svc.test:81\n", name);
    }

    void TearDown() override {
        {
            std::lock_guard lock(mutex);
            hold_heartbeat = false;
        }
        changed.notify_all();
        launcher.reset();
        EXPECT_TRUE(PumpUntil([&] { return HostsRunningFrom(folder) == 0; }, 30000));
    }

    void Record(std::vector<Seen>& list, const httplib::Request& req) {
        std::lock_guard lock(mutex);
        list.push_back({req.target, req.get_header_value("Cookie")});
        changed.notify_all();
    }

    std::vector<Seen> Heartbeats() {
        std::lock_guard lock(mutex);
        return heartbeats;
    }
    std::vector<Seen> Plays() {
        std::lock_guard lock(mutex);
        return plays;
    }
    std::vector<Seen> Played() {
        std::lock_guard lock(mutex);
        return played;
    }

    // Puts the test plug-in's `variant` beside the program; none for no plug-in.
    void UsePlugin(const char* variant) {
        std::filesystem::copy_file(
            std::string(ZELVANE_TEST_PLUGINS) + "/" + variant + "/Ostrelsvc.so",
            folder + "/Ostrelsvc.so");
        plugin = std::make_unique<RecordingPlugin>(folder + "/");
    }

    CVavorGame& Open(int promo = 1, bool real_portal = false) {
        CMainWnd::Options options;
        options.module_dir = folder + "/";
        options.peers = FakePeers(log);
        if (real_portal) {
            options.peers.make_portal = RealPortals();
        }
        // The portal's cookies come from the real engine when a real portal
        // page runs in it.
        web.engine = real_portal ? &TestWebEngine() : nullptr;
        options.peers.make_game = RealGameWindows(web);
        web.make_chat = [this](ServiceChatOptions chat_options) -> std::unique_ptr<IServiceChat> {
            ++chat.made;
            chat.link = chat_options.link;
            chat.show_on_load = chat_options.show_on_load;
            chat.close_me = std::move(chat_options.on_close);
            chat.name_agent = std::move(chat_options.on_agent);
            return std::make_unique<FakeChat>(chat);
        };
        launcher = std::make_unique<CMainWnd>(std::move(options));
        launcher->show();
        EXPECT_TRUE(PumpUntil([&] { return LauncherPeer::portal(*launcher) != nullptr; }));
        if (real_portal) {
            EXPECT_TRUE(PumpUntil([&] { return launcher->signin()->m_bPageLoading == 0; }, 15000));
        }
        launcher->SetGameMaximized(false);
        promo == 1 ? launcher->AccountBound() : launcher->AccountNotBound();
        launcher->OpenGame({.address = server.Url("/play/"), .server_name = "星辉一区"});
        auto* game = static_cast<CVavorGame*>(LauncherPeer::game(*launcher));
        EXPECT_TRUE(PumpUntil([&] { return game->get_mapped(); }));
        return *game;
    }

    // The portal's "ShowIM", on the road it takes.
    void StartService(CVavorGame& game, const std::string& text = "d0|d1|d2|d3|d4|d5|d6|") {
        launcher->PassImText(text);
        ASSERT_TRUE(PumpUntil([&] { return game.service().DataPresent(); }));
    }

    void ClickService(CVavorGame& game) {
        int x = 0, y = 0;
        WindowOrigin(game, x, y);
        const SkinRect r = game.layout().service;
        XMoveTo(x + r.left + 4, y + r.top + 4);
        XClickAt(x + r.left + 5, y + r.top + 5);
        ASSERT_TRUE(XMarker(game));
    }

    TempDir dir;
    std::string folder;
    HttpTestServer server;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Seen> heartbeats, plays, played;
    bool hold_heartbeat = false;
    PeerLog log;
    TestWebSession web;
    ChatLog chat;
    std::unique_ptr<RecordingPlugin> plugin;
    std::unique_ptr<CMainWnd> launcher;
};

TEST_F(ServiceWindow, ButtonSitsBesideTheBindButtonUntilAResizeAfterItWent) {
    UsePlugin("full");
    CVavorGame& game = Open(/*promo=*/0);
    const int w = game.Width();
    EXPECT_TRUE(game.layout().service.empty());
    StartService(game);
    EXPECT_EQ(game.layout().service, (SkinRect{w - 612, 9, w - 612 + 75, 31}));
    EXPECT_EQ(game.layout().caption.right, w - 617);

    // The bind button goes; the service button keeps its place.
    launcher->AccountBound();
    ASSERT_TRUE(PumpUntil([&] { return game.layout().bind.empty(); }));
    EXPECT_EQ(game.layout().service.left, w - 612);
    // Until the window's size changes.
    game.ToggleMaximize();
    ASSERT_TRUE(PumpUntil([&] { return game.Width() != w; }));
    const int wide = game.Width();
    EXPECT_EQ(game.layout().service, (SkinRect{wide - 471, 9, wide - 471 + 75, 31}));
    EXPECT_EQ(game.layout().caption.right, wide - 476);
}

TEST_F(ServiceWindow, ButtonWithoutTheBindButtonAndNothingWithoutABar) {
    UsePlugin("full");
    CVavorGame& game = Open(/*promo=*/1);
    launcher->PassImText("no bar in it");
    ASSERT_TRUE(XMarker(game));
    launcher->PassImText("");
    ASSERT_TRUE(XMarker(game));
    EXPECT_FALSE(game.service().DataPresent());
    EXPECT_EQ(plugin->Calls(), "");
    StartService(game);
    const int w = game.Width();
    EXPECT_EQ(game.layout().service, (SkinRect{w - 471, 9, w - 471 + 75, 31}));
    EXPECT_EQ(game.layout().caption.right, w - 476);
    EXPECT_TRUE(PumpUntil([&] { return ServiceButtonShows(game); }));
}

struct PluginCase {
    const char* variant;  // nullptr: no plug-in beside the program
    std::vector<std::string> start_messages;
    std::vector<std::string> click_messages;
    bool chat_opens;
};

TEST_F(ServiceWindow, StartUpAndClickFollowWhatThePluginOffers) {
    const PluginCase cases[] = {
        {"full", {}, {}, true},
        {"no_ongetlok", {"DLL函数寻找失败!"}, {}, true},
        {"no_setacc", {}, {"DLL函数寻找失败！"}, false},
        // The library stays loaded: the link is still asked for.
        {"init_fails", {}, {}, true},
        {nullptr, {}, {"DLL函数寻找失败！"}, false},
    };
    for (const PluginCase& c : cases) {
        const std::string name = c.variant ? c.variant : "none";
        SCOPED_TRACE(name);
        MakeFolder("Zelvane " + name);
        plugin.reset();
        if (c.variant) UsePlugin(c.variant);
        chat = {};
        MessageBoxScript boxes(MbResult::kOk);
        const size_t beats = Heartbeats().size();
        CVavorGame& game = Open();
        StartService(game);
        std::vector<std::string> asked;
        for (const auto& r : boxes.asked()) asked.push_back(r.text);
        EXPECT_EQ(asked, c.start_messages);
        // The heartbeat starts whether or not the plug-in is ready.
        ASSERT_TRUE(PumpUntil([&] { return Heartbeats().size() > beats; }, 10000));
        EXPECT_EQ(Heartbeats().back().target,
                  "/?m=game&c=heartbeat&userid=d1&g_id=d2&f_id=d3&type=cs");

        ClickService(game);
        asked.clear();
        for (size_t i = c.start_messages.size(); i < boxes.asked().size(); ++i) {
            asked.push_back(boxes.asked()[i].text);
        }
        EXPECT_EQ(asked, c.click_messages);
        if (c.chat_opens) {
            ASSERT_TRUE(PumpUntil([&] { return chat.made == 1; }));
            EXPECT_EQ(chat.link, "http://chat.test/room?player=d0");
            EXPECT_TRUE(chat.show_on_load);
            EXPECT_TRUE(game.service().LinkOpen());
        } else {
            ASSERT_TRUE(XMarker(game));
            EXPECT_EQ(chat.made, 0);
            EXPECT_FALSE(game.service().LinkOpen());
        }
        launcher.reset();
        ASSERT_TRUE(PumpUntil([&] { return HostsRunningFrom(folder) == 0; }, 30000));
    }
}

TEST_F(ServiceWindow, PluginCallsCarryTheFieldsInTheirOrder) {
    UsePlugin("full");
    CVavorGame& game = Open();
    StartService(game, "a0|a1|a2|a3|a4|a5|a6|");
    EXPECT_EQ(plugin->Calls(),
              "init(svc.test:81,02170330,AAClzik,a1,a4,a2,a5,a3,a6,cs)\n"
              "ongetlok(callback)\n");
    plugin->Forget();
    ClickService(game);
    ASSERT_TRUE(PumpUntil([&] { return chat.made == 1; }));
    EXPECT_EQ(plugin->Calls(),
              "setacc(02170330,AAClzik,咨询-,a1)\n"
              "setlnk(02170330,AAClzik,a0,咨询-,a1)\n");
    // A second click shows the chat window it has.
    plugin->Forget();
    ClickService(game);
    EXPECT_EQ(chat.shown, 1);
    EXPECT_EQ(chat.made, 1);
    EXPECT_EQ(plugin->Calls(), "");
}

TEST_F(ServiceWindow, AClickTheServiceRefusesDoesNothing) {
    UsePlugin("full");
    CVavorGame& game = Open();
    StartService(game, "a0|refused|");
    MessageBoxScript boxes(MbResult::kOk);
    ClickService(game);
    ASSERT_TRUE(XMarker(game));
    EXPECT_TRUE(boxes.asked().empty());
    EXPECT_EQ(chat.made, 0);
    EXPECT_FALSE(game.service().LinkOpen());
}

TEST_F(ServiceWindow, AMessageFromThePluginsThreadBlinksAndOpensTheChatHidden) {
    UsePlugin("full");
    CVavorGame& game = Open();
    StartService(game);
    plugin->Forget();
    EXPECT_EQ(plugin->NotifyFromThread("http://chat.test/message"), 1);
    ASSERT_TRUE(PumpUntil([&] { return game.service().BlinkTimerRunning(); }));
    EXPECT_TRUE(game.service().Blinking());
    // The link is asked for on the first blink, and the chat waits hidden.
    ASSERT_TRUE(PumpUntil([&] { return chat.made == 1; }));
    EXPECT_EQ(plugin->Calls(),
              "setacc(02170330,AAClzik,咨询-,d1)\n"
              "setlnk(02170330,AAClzik,d0,咨询-,d1)\n");
    EXPECT_FALSE(chat.show_on_load);
    EXPECT_EQ(chat.shown, 0);
    // The button goes off and on again on the screen.
    ASSERT_TRUE(
        PumpUntil([&] { return !game.service().ButtonDrawn() && !ServiceButtonShows(game); }));
    ASSERT_TRUE(
        PumpUntil([&] { return game.service().ButtonDrawn() && ServiceButtonShows(game); }));

    // A second message blinks on; the link is not asked for again.
    plugin->Forget();
    EXPECT_EQ(plugin->NotifyFromThread("again"), 1);
    ASSERT_TRUE(PumpUntil([&] { return game.service().ServiceLink() == "again"; }));
    EXPECT_EQ(plugin->Calls(), "");

    // A click shows the waiting chat window.
    ClickService(game);
    EXPECT_EQ(chat.shown, 1);

    // The chat window's close ends the blinking, the link and the heartbeat.
    chat.close_me();
    ASSERT_TRUE(PumpUntil([&] { return chat.closed == 1; }));
    EXPECT_FALSE(game.service().Blinking());
    EXPECT_FALSE(game.service().BlinkTimerRunning());
    EXPECT_TRUE(game.service().ButtonDrawn());
    EXPECT_FALSE(game.service().LinkOpen());
    EXPECT_FALSE(game.service().HeartbeatOn());
    EXPECT_FALSE(game.service().ChatOpen());

    // The next message asks for a new link and makes a new, hidden chat.
    EXPECT_EQ(plugin->NotifyFromThread("later"), 1);
    ASSERT_TRUE(PumpUntil([&] { return chat.made == 2; }));
    EXPECT_FALSE(chat.show_on_load);
    EXPECT_TRUE(game.service().Blinking());
}

TEST_F(ServiceWindow, AMessageWhileTheBossKeyHidesTheGameBlinksOnceItIsBack) {
    UsePlugin("full");
    CVavorGame& game = Open();
    StartService(game);
    plugin->Forget();
    LauncherPeer::PressBossKey(*launcher);
    ASSERT_FALSE(game.get_visible());
    EXPECT_EQ(plugin->NotifyFromThread("while hidden"), 1);
    ASSERT_TRUE(PumpUntil([&] { return game.service().Blinking(); }));
    // Waiting for the window holds nothing up.
    EXPECT_TRUE(game.service().BlinkWaitsForShow());
    ASSERT_TRUE(XMarker(*launcher));
    EXPECT_FALSE(game.service().BlinkTimerRunning());
    EXPECT_EQ(plugin->Calls(), "");
    EXPECT_EQ(chat.made, 0);

    LauncherPeer::PressBossKey(*launcher);
    ASSERT_TRUE(PumpUntil([&] { return game.service().BlinkTimerRunning(); }));
    ASSERT_TRUE(PumpUntil([&] { return chat.made == 1; }));
    EXPECT_FALSE(game.service().BlinkWaitsForShow());
}

TEST_F(ServiceWindow, AMessageAfterTheGameWindowClosedIsDropped) {
    UsePlugin("full");
    CVavorGame& game = Open();
    StartService(game);
    launcher->PostCloseGame();
    ASSERT_TRUE(PumpUntil([&] { return LauncherPeer::game(*launcher) == nullptr; }));
    // The plug-in was told that nobody listens any more.
    EXPECT_EQ(plugin->NotifyFromThread("nobody there"), -1);
    EXPECT_EQ(OnServiceNotify("nobody there"), 0);
}

TEST_F(ServiceWindow, ClosingTheGameWindowEndsEveryTimerAndWorkerAtOnce) {
    UsePlugin("full");
    {
        std::lock_guard lock(mutex);
        hold_heartbeat = true;
    }
    CVavorGame& game = Open();
    StartService(game);
    // A heartbeat waits on the portal's answer; a blink runs.
    ASSERT_TRUE(PumpUntil([&] { return !Heartbeats().empty(); }, 10000));
    EXPECT_EQ(plugin->NotifyFromThread("blink"), 1);
    ASSERT_TRUE(PumpUntil([&] { return game.service().BlinkTimerRunning(); }));
    ASSERT_EQ(game.service().HeartbeatWorkers(), 1u);

    // The launcher's close: the window is torn down before it is deleted.
    plugin->Forget();
    game.Close();
    EXPECT_FALSE(game.service().BlinkTimerRunning());
    EXPECT_EQ(game.service().HeartbeatWorkers(), 0u);
    // The plug-in stops its own network work.
    EXPECT_EQ(plugin->Calls(), "ongetlok(null)\n");
    EXPECT_EQ(chat.closed, chat.made);
    launcher->PostCloseGame();
    ASSERT_TRUE(PumpUntil([&] { return LauncherPeer::game(*launcher) == nullptr; }));
}

int ThreadsOfThisProcess() {
    int count = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

int Count(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The portal may say "ShowIM" again and again: one heartbeat reports for the
// window, and the replaced ones end and are let go of.
TEST_F(ServiceWindow, EachStartReplacesTheWindowsHeartbeat) {
    UsePlugin("full");
    CVavorGame& game = Open();
    StartService(game);
    ASSERT_TRUE(PumpUntil([&] { return !Heartbeats().empty(); }, 10000));
    ASSERT_EQ(game.service().HeartbeatWorkers(), 1u);
    const int threads = ThreadsOfThisProcess();
    plugin->Forget();
    for (int i = 0; i < 50; ++i) launcher->PassImText("d0|d1|d2|d3|d4|d5|d6|");
    ASSERT_TRUE(PumpUntil([&] { return Count(plugin->Calls(), "init(") == 50; }));
    ASSERT_TRUE(PumpUntil([&] { return game.service().HeartbeatWorkers() == 1; }, 10000));
    // The toolkit's own pools may start a thread meanwhile; fifty heartbeats
    // would be far more.
    EXPECT_TRUE(PumpUntil([&] { return ThreadsOfThisProcess() <= threads + 2; }, 10000))
        << ThreadsOfThisProcess() << " threads, " << threads << " before";
}

// The cookies of a start come later; a start that came meanwhile wins, in
// whatever order the reads answer.
TEST_F(ServiceWindow, OnlyTheLatestStartsCookieReadMakesAHeartbeat) {
    UsePlugin("full");
    bool holding = false;
    std::vector<CookiesReady> reads;
    web.read_cookies = [&](const std::string&, CookiesReady done) {
        if (!holding) return done({});
        reads.push_back(std::move(done));
    };
    CVavorGame& game = Open();
    // The game page's host has had its cookies.
    ASSERT_TRUE(PumpUntil([&] { return !Plays().empty(); }, 30000));
    holding = true;
    for (const char* user : {"u1", "u2", "u3"}) {
        const size_t before = reads.size();
        launcher->PassImText(std::string("d0|") + user + "|d2|d3|");
        ASSERT_TRUE(PumpUntil([&] { return reads.size() == before + 1; }));
    }
    reads[1]({});
    reads[2]({});
    reads[0]({});
    EXPECT_EQ(game.service().HeartbeatWorkers(), 1u);
    ASSERT_TRUE(PumpUntil([&] { return !Heartbeats().empty(); }, 10000));
    EXPECT_EQ(Heartbeats().front().target,
              "/?m=game&c=heartbeat&userid=u3&g_id=d2&f_id=d3&type=cs");
}

// What the plug-in hands back is checked where it comes in: its message text
// is made valid, and a link that is broken or too long opens nothing.
TEST_F(ServiceWindow, ThePluginsTextsComeInAsValidTextAndBadLinksAsNone) {
    UsePlugin("full");
    CVavorGame& game = Open();
    StartService(game, "broken link|d1|d2|d3|");
    EXPECT_EQ(plugin->NotifyFromThread("http://chat.test/\xE4\xBD!"), 1);
    ASSERT_TRUE(PumpUntil([&] { return game.service().BlinkTimerRunning(); }));
    ASSERT_TRUE(XMarker(game));
    EXPECT_EQ(game.service().ServiceLink(), "http://chat.test/\uFFFD!");
    EXPECT_FALSE(game.service().LinkOpen());
    EXPECT_EQ(chat.made, 0);

    plugin->Forget();
    launcher->PassImText("huge link|d1|d2|d3|");
    ASSERT_TRUE(PumpUntil([&] { return Count(plugin->Calls(), "init(") == 1; }));
    ClickService(game);
    ASSERT_TRUE(PumpUntil([&] { return Count(plugin->Calls(), ",huge link,") == 1; }));
    ASSERT_TRUE(XMarker(game));
    EXPECT_FALSE(game.service().LinkOpen());
    EXPECT_EQ(chat.made, 0);
}

TEST_F(ServiceWindow, ThePortalSessionReachesTheGamePageAndTheHeartbeat) {
    UsePlugin("full");
    CVavorGame& game = Open(1, /*real_portal=*/true);
    ASSERT_TRUE(PumpUntil([&] { return !Plays().empty(); }, 30000));
    // The game page's very first request is made in the portal's session,
    // the cookie the page itself cannot read included.
    const std::string game_cookies = Plays().front().cookies;
    EXPECT_NE(game_cookies.find("portal_session=s3cr3t"), std::string::npos) << game_cookies;
    EXPECT_NE(game_cookies.find("uid=42"), std::string::npos) << game_cookies;
    // The game's own cookie stays with the game page's host.
    ASSERT_TRUE(PumpUntil([&] { return !Played().empty(); }, 15000));
    EXPECT_NE(Played().front().cookies.find("game_only=1"), std::string::npos);

    StartService(game);
    ASSERT_TRUE(PumpUntil([&] { return !Heartbeats().empty(); }, 10000));
    const std::string beat_cookies = Heartbeats().front().cookies;
    EXPECT_NE(beat_cookies.find("portal_session=s3cr3t"), std::string::npos) << beat_cookies;
    EXPECT_NE(beat_cookies.find("uid=42"), std::string::npos) << beat_cookies;
    EXPECT_EQ(beat_cookies.find("game_only"), std::string::npos) << beat_cookies;
}

// The whole road with our own plug-in and the local portal: an agent's message
// queued on the portal makes the button blink and the chat open on the
// portal's chat page.
TEST_F(ServiceWindow, OurPluginBringsTheLocalPortalsMessages) {
    devportal::DevPortal portal;
    const int port = portal.Bind(0);
    ASSERT_GT(port, 0);
    std::thread serving([&] { portal.Serve(); });
    const std::string service = "127.0.0.1:" + std::to_string(port);
    MakeFolder("Zelvane with our plug-in");
    WriteFile(folder + "/static.ini",
              "[qzta]\nstart=1\n[hosts]\nportal=" + server.Host() + "\nservice=" + service + "\n");
    std::filesystem::copy_file(ZELVANE_OSTRELSVC, folder + "/Ostrelsvc.so");

    CVavorGame& game = Open();
    StartService(game, "player|10000001|qzta|1|vip3|Velmira|星辉一区|");
    EXPECT_FALSE(game.service().Blinking());
    httplib::Client control("127.0.0.1", port);
    auto queued = control.Get("/__control/service/message?uid=10000001&text=hello");
    ASSERT_TRUE(queued && queued->body == "ok\n");

    ASSERT_TRUE(PumpUntil([&] { return game.service().BlinkTimerRunning(); }, 15000));
    ASSERT_TRUE(PumpUntil([&] { return chat.made == 1; }));
    EXPECT_EQ(chat.link, "http://" + service + "/service/chat?uid=10000001&name=player");
    EXPECT_FALSE(chat.show_on_load);

    launcher.reset();
    portal.Stop();
    serving.join();
}

// The startup id a window carries for the window manager (_NET_STARTUP_ID).
std::string StartupId(Gtk::Window& window) {
    if (!window.get_window()) return {};
    GdkAtom type = nullptr;
    gint format = 0, length = 0;
    guchar* data = nullptr;
    if (!gdk_property_get(window.get_window()->gobj(), gdk_atom_intern("_NET_STARTUP_ID", FALSE),
                          gdk_atom_intern("UTF8_STRING", FALSE), 0, 1024, FALSE, &type, &format,
                          &length, &data)) {
        return {};
    }
    std::string id(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
    g_free(data);
    return id;
}

// A player away from the game window hears of an agent's message through the
// desktop, on a private session bus with a notification server and a panel of
// the test's own (see tests/CMakeLists.txt).
class ServiceNotify : public ServiceWindow {
protected:
    void SetUp() override {
        ServiceWindow::SetUp();
        ASSERT_TRUE(watcher.Start());
        UsePlugin("full");
        other.set_title("another program");
        other.set_default_size(100, 100);
    }

    // Another window of the desktop takes the focus from the game.
    void LookAway(CVavorGame& game) {
        other.show();
        other.present();
        ASSERT_TRUE(PumpUntil([&] { return other.is_active() && !game.is_active(); }));
    }

    GVariant* TrayStatus() {
        if (watcher.items().size() != 1) return nullptr;
        return watcher.Property(watcher.items()[0], StatusNotifierItem::kItemPath,
                                "org.kde.StatusNotifierItem", "Status");
    }

    TestWatcher watcher;
    TestNotifications server;
    Gtk::Window other;
};

TEST_F(ServiceNotify, OneNoticeWhileThePlayerLooksElsewhereAndItsClickOpensTheChat) {
    ASSERT_TRUE(server.Start());
    CVavorGame& game = Open();
    StartService(game);
    // In front of the player: the blinking button says it all.
    game.present();
    ASSERT_TRUE(PumpUntil([&] { return game.is_active(); }));
    EXPECT_EQ(plugin->NotifyFromThread("http://chat.test/message"), 1);
    ASSERT_TRUE(PumpUntil([&] { return game.service().BlinkTimerRunning(); }));
    EXPECT_FALSE(game.service().NoticeOut());
    ASSERT_TRUE(PumpUntil([&] { return chat.made == 1; }));

    LookAway(game);
    EXPECT_EQ(plugin->NotifyFromThread("second"), 1);
    ASSERT_TRUE(PumpUntil([&] { return server.notices().size() == 1; }));
    const TestNotifications::Notice first = server.notices()[0];
    EXPECT_EQ(first.summary, "客服消息");
    // No agent has been named yet.
    EXPECT_EQ(first.body, "");
    EXPECT_EQ(first.actions.at(0), "default");
    // The program's icon: the theme's where it has one, else the window icon's.
    if (Gtk::IconTheme::get_default()->has_icon("org.zelvane.Zelvane")) {
        EXPECT_EQ(first.app_icon, "org.zelvane.Zelvane");
    } else {
        std::unique_ptr<SkinImage> icon;
        ASSERT_TRUE(LoadSkinPng(148, icon));
        EXPECT_EQ(first.image_width, icon->width());
        EXPECT_EQ(first.image_height, icon->height());
        EXPECT_EQ(first.image_bytes.size(), size_t(icon->width()) * size_t(icon->height()) * 4);
    }

    // More messages bring no more notices; the agent's name, once the chat
    // page gives it, goes into the one on screen.
    EXPECT_EQ(plugin->NotifyFromThread("third"), 1);
    ASSERT_TRUE(PumpUntil([&] { return game.service().ServiceLink() == "third"; }));
    chat.name_agent("小美");
    ASSERT_TRUE(PumpUntil([&] { return server.notices().size() == 2; }));
    EXPECT_EQ(server.notices()[1].replaces_id, first.id);
    EXPECT_EQ(server.notices()[1].body, "小美");

    // Clicked after the boss key took the game away: the game comes back with
    // the chat open, as after a click on the service button, and with the
    // token the desktop gave for the click, which a desktop that guards the
    // focus wants before it lets the game to the front.
    LauncherPeer::PressBossKey(*launcher);
    ASSERT_FALSE(game.get_visible());
    server.Invoke(first.id, "default", "kwin-activation-42");
    ASSERT_TRUE(PumpUntil([&] { return chat.shown == 1 && game.get_visible(); }));
    EXPECT_EQ(StartupId(game), "kwin-activation-42");
    EXPECT_FALSE(launcher->GameHiddenByBossKey());
    EXPECT_FALSE(game.service().NoticeOut());
    EXPECT_EQ(chat.made, 1);

    // Seen: the next message away from the game is announced again, with the
    // agent's name.
    LookAway(game);
    EXPECT_EQ(plugin->NotifyFromThread("fourth"), 1);
    ASSERT_TRUE(PumpUntil([&] { return server.notices().size() == 3; }));
    EXPECT_EQ(server.notices()[2].replaces_id, 0u);
    EXPECT_EQ(server.notices()[2].body, "小美");
    // The chat closed ends the exchange: the notice goes too.
    const size_t closes = server.closed().size();
    chat.close_me();
    ASSERT_TRUE(PumpUntil([&] { return server.closed().size() == closes + 1; }));
    EXPECT_EQ(server.closed().back(), server.notices()[2].id);
}

TEST_F(ServiceNotify, WhileTheBossKeyHidesTheGameTheIconAsksForAttentionInstead) {
    ASSERT_TRUE(server.Start());
    CVavorGame& game = Open();
    ASSERT_TRUE(PumpUntil([&] { return watcher.items().size() == 1; }));
    StartService(game);
    LauncherPeer::PressBossKey(*launcher);
    ASSERT_FALSE(game.get_visible());
    EXPECT_EQ(Printed(TrayStatus()), "'Active'");

    EXPECT_EQ(plugin->NotifyFromThread("while hidden"), 1);
    ASSERT_TRUE(PumpUntil([&] { return Printed(TrayStatus()) == "'NeedsAttention'"; }));
    EXPECT_EQ(plugin->NotifyFromThread("again"), 1);
    ASSERT_TRUE(PumpUntil([&] { return game.service().ServiceLink() == "again"; }));
    EXPECT_FALSE(game.service().NoticeOut());

    // Shown again: the attention ends.
    LauncherPeer::PressBossKey(*launcher);
    ASSERT_TRUE(PumpUntil([&] { return Printed(TrayStatus()) == "'Active'"; }));
    EXPECT_FALSE(game.service().AskingForAttention());
    EXPECT_TRUE(server.notices().empty());

    // Hidden once more with a message waiting, and the game window closed:
    // nothing is left asking.
    LauncherPeer::PressBossKey(*launcher);
    EXPECT_EQ(plugin->NotifyFromThread("before the close"), 1);
    ASSERT_TRUE(PumpUntil([&] { return Printed(TrayStatus()) == "'NeedsAttention'"; }));
    launcher->PostCloseGame();
    ASSERT_TRUE(PumpUntil([&] { return LauncherPeer::game(*launcher) == nullptr; }));
    EXPECT_EQ(Printed(TrayStatus()), "'Active'");
    EXPECT_TRUE(server.notices().empty());
}

TEST_F(ServiceNotify, WithoutANotificationServerTheServiceWorksOn) {
    CVavorGame& game = Open();
    StartService(game);
    LookAway(game);
    EXPECT_EQ(plugin->NotifyFromThread("nobody to tell"), 1);
    ASSERT_TRUE(PumpUntil([&] { return game.service().BlinkTimerRunning() && chat.made == 1; }));
    ASSERT_TRUE(XMarker(game));
    ClickService(game);
    ASSERT_TRUE(PumpUntil([&] { return chat.shown == 1; }));
}

}  // namespace
}  // namespace zelvane
