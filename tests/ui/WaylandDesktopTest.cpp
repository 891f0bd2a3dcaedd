#include "common/TestServers.h"  // before any X11 header, whose macros clash with it

#include <glib.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "GameTestKit.h"
#include "LauncherDoubles.h"
#include "LauncherPeer.h"
#include "UiTest.h"
#include "app/BossKeyHiding.h"
#include "app/CMainWnd.h"
#include "bosskey/X11Hotkey.h"
#include "common/TempDir.h"
#include "game/CVavorGame.h"
#include "platform/Screen.h"
#include "tray/TestWatcher.h"

// X11 last: its macros clash with the toolkit's and the test framework's names.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

// The boss key on Wayland desktops, with the client on the compositor's
// XWayland display (tests/run-test.sh --wayland): sway with waybar, whose
// tray shows the notification icon; sway alone; weston, which has no tray.
// There the key reaches the client only while one of XWayland's windows has
// the focus, and neither compositor minimises an X window when asked: what
// these tests check is that no press leaves a window the player cannot get
// back. The keys go through the compositor's seat (start-wayland.sh).

namespace zelvane {
namespace {

using namespace zelvane::testing;
using BossHidden = BossKeyHiding::Hidden;

std::string Compositor() {
    const char* name = std::getenv("ZELVANE_TEST_WAYLAND");
    return name ? name : "";
}

// Only sway with waybar has a notification area.
bool WithTray() {
    return Compositor() == "sway";
}

// A key pressed on the compositor's seat, as the player's keyboard presses
// it: the compositor gives it to whatever surface has its focus. False when
// it could not be sent.
bool SeatKey(const char* key) {
    const char* command = std::getenv("ZELVANE_TEST_SEAT_KEY");
    if (!command) return false;
    std::vector<std::string> words;
    std::istringstream split(command);
    for (std::string word; split >> word;) words.push_back(word);
    words.emplace_back(key);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    gchar** env = g_get_environ();
    // weston's seat is the keyboard of the X server it runs in.
    const char* seat = std::getenv("ZELVANE_TEST_SEAT_DISPLAY");
    if (seat && *seat) env = g_environ_setenv(env, "DISPLAY", seat, TRUE);
    gint status = -1;
    const gboolean ran = g_spawn_sync(nullptr, argv.data(), env, G_SPAWN_SEARCH_PATH, nullptr,
                                      nullptr, nullptr, nullptr, &status, nullptr);
    g_strfreev(env);
    return ran && g_spawn_check_wait_status(status, nullptr);
}

// The window's own X window is on screen, as the X server has it.
bool OnScreen(Gtk::Widget& window) {
    return XRect(window).has_value();
}

bool Iconified(Gtk::Window& window) {
    return window.get_window() && (window.get_window()->get_state() & Gdk::WINDOW_STATE_ICONIFIED);
}

constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";

// The items the panel's watcher keeps, as "bus name/path" (waybar's form).
std::vector<std::string> RegisteredItems(TestWatcher& bus) {
    std::vector<std::string> items;
    GVariant* list =
        bus.Property(kWatcher, "/StatusNotifierWatcher", kWatcher, "RegisteredStatusNotifierItems");
    if (!list) return items;
    gsize count = 0;
    const gchar** names = g_variant_get_strv(list, &count);
    items.assign(names, names + count);
    g_free(names);
    g_variant_unref(list);
    return items;
}

// A left click on the item's icon in waybar: waybar then calls the item's
// Activate with the click's place. A click on the bar, a layer-shell surface
// of the compositor, has no way in from here (sway's headless seat has no
// pointer, and no tool in the distribution drives a virtual one), so the
// test makes that call itself, on the same bus, as waybar would.
bool ClickIcon(TestWatcher& bus, const std::string& item) {
    const size_t slash = item.find('/');
    if (slash == std::string::npos) return false;
    // At the bar's right end, along the bottom of the screen, where its tray is.
    const ScreenRect screen = PrimaryMonitor();
    const int x = screen.x + screen.width - 20, y = screen.y + screen.height - 15;
    GVariant* reply =
        bus.Call(item.substr(0, slash), item.substr(slash).c_str(), "org.kde.StatusNotifierItem",
                 "Activate", g_variant_new("(ii)", x, y));
    if (reply) g_variant_unref(reply);
    return reply != nullptr;
}

class WaylandDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(Compositor().empty()) << "run under tests/run-test.sh --wayland";
        // Everything here rests on the client knowing where it is: on plain
        // X the key would be taken as a way back that is none here.
        ASSERT_TRUE(X11Hotkey::OnlyWhileFocused()) << "the client does not see XWayland";
        server.server().Get("/play/", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html><body style='margin:0;background:#123456'></body></html>",
                            "text/html");
        });
        server.Start();
        folder = MakeProgramFolder(
            dir.path(), ZELVANE_TROBELIX,
            "[qzta]\nstart=1\n[hosts]\nportal=" + server.Host() + "\npay=pay.test:81\n");
    }

    void TearDown() override {
        launcher.reset();
        EXPECT_TRUE(PumpUntil([&] { return HostsRunningFrom(folder) == 0; }, 30000));
    }

    // The launcher, on screen and with the keyboard: the key has somewhere
    // to go. A hidden start ("-hh") is left as it starts.
    CMainWnd& Launch(StartMode mode = StartMode::kNormal) {
        CMainWnd::Options options;
        options.mode = mode;
        options.module_dir = folder + "/";
        options.peers = FakePeers(log);
        options.peers.make_game = RealGameWindows(web);
        launcher = std::make_unique<CMainWnd>(std::move(options));
        if (mode == StartMode::kHidden) return *launcher;
        launcher->show();
        EXPECT_TRUE(PumpUntil([&] { return OnScreen(*launcher) && launcher->is_active(); }))
            << "on screen " << OnScreen(*launcher);
        return *launcher;
    }

    CVavorGame& Open() {
        if (!launcher) Launch();
        launcher->OpenGame({.address = server.Url("/play/"), .server_name = "星辉一区"});
        auto* game = static_cast<CVavorGame*>(LauncherPeer::game(*launcher));
        EXPECT_TRUE(PumpUntil([&] { return OnScreen(*game) && game->is_active(); }, 15000));
        return *game;
    }

    // The key on `window` where nothing could bring it back: the key asks
    // the compositor to minimise it, and once the client has given up
    // waiting for that, true if the window was on screen all along.
    bool PressWithoutWayBack(Gtk::Window& window, BossHidden which) {
        if (!SeatKey("F10")) return false;
        if (!PumpUntil([&] { return LauncherPeer::boss_hidden(*launcher) == which; })) return false;
        bool stayed = true;
        const bool settled = PumpUntil(
            [&] {
                stayed = stayed && OnScreen(window) && !Iconified(window);
                return LauncherPeer::boss_hidden(*launcher) == BossHidden::kNone;
            },
            BossKeyHiding::kIconifyWaitMs + 15000);
        return settled && stayed && OnScreen(window);
    }

    TempDir dir;
    std::string folder;
    HttpTestServer server;
    PeerLog log;
    TestWebSession web;
    std::unique_ptr<CMainWnd> launcher;
};

// waybar's tray holds the item: the key hides the launcher, and the game
// window, and a click on the icon brings back what it hid.
TEST_F(WaylandDesktop, BesideTheTrayTheKeyHidesAndTheIconBringsBack) {
    if (!WithTray()) GTEST_SKIP() << Compositor() << " has no notification area";
    MessageBoxScript boxes;
    CMainWnd& w = Launch();
    TestWatcher bus;
    std::string item;
    ASSERT_TRUE(PumpUntil(
        [&] {
            const std::vector<std::string> items = RegisteredItems(bus);
            item = items.empty() ? "" : items[0];
            return items.size() == 1 &&
                   LauncherPeer::tray_kind(w) == LauncherTray::Kind::kStatusNotifier;
        },
        15000))
        << "waybar keeps " << RegisteredItems(bus).size() << " items";

    ASSERT_TRUE(SeatKey("F10"));
    ASSERT_TRUE(PumpUntil(
        [&] { return LauncherPeer::boss_hidden(w) == BossHidden::kLauncher && !OnScreen(w); }));
    ASSERT_TRUE(ClickIcon(bus, item));
    EXPECT_TRUE(PumpUntil([&] { return OnScreen(w); }));
    EXPECT_EQ(LauncherPeer::boss_hidden(w), BossHidden::kNone);

    CVavorGame& game = Open();
    ASSERT_TRUE(SeatKey("F10"));
    ASSERT_TRUE(PumpUntil(
        [&] { return LauncherPeer::boss_hidden(w) == BossHidden::kGame && !OnScreen(game); }));
    EXPECT_FALSE(OnScreen(w));
    ASSERT_TRUE(ClickIcon(bus, item));
    EXPECT_TRUE(PumpUntil([&] { return OnScreen(game); }));
    EXPECT_FALSE(OnScreen(w));
    EXPECT_TRUE(boxes.asked().empty());
}

// Once the game window is gone, the compositor gives the keyboard to the
// next window: where that is another X program's, XWayland has the key and
// hands the second press to the client's grab, which brings the game back.
// (Where the next window is a Wayland program's, or none, the press never
// reaches XWayland; the icon is the way back then.)
TEST_F(WaylandDesktop, BesideTheTrayTheKeyInAnotherXWindowBringsTheGameBack) {
    if (!WithTray()) GTEST_SKIP() << Compositor() << " has no notification area";
    MessageBoxScript boxes;
    CMainWnd& w = Launch();
    ASSERT_TRUE(PumpUntil(
        [&] { return LauncherPeer::tray_kind(w) == LauncherTray::Kind::kStatusNotifier; }, 15000));
    CVavorGame& game = Open();
    OtherProgram other;
    ASSERT_TRUE(PumpUntil([&] { return other.focused(); }));
    ASSERT_TRUE(SeatKey("F10"));
    ASSERT_TRUE(PumpUntil(
        [&] { return LauncherPeer::boss_hidden(w) == BossHidden::kGame && !OnScreen(game); }));
    ASSERT_TRUE(PumpUntil([&] { return other.focused(); }));
    ASSERT_TRUE(SeatKey("F10"));
    EXPECT_TRUE(PumpUntil([&] { return OnScreen(game); }));
    EXPECT_EQ(LauncherPeer::boss_hidden(w), BossHidden::kNone);
    EXPECT_TRUE(boxes.asked().empty());
}

// No notification area and no portal: the key only asks the compositor to
// minimise, which sway and weston ignore for X windows. The windows stay on
// screen, and the player hears once why the key leaves them there; a second
// press asks again, in vain, and says nothing more.
TEST_F(WaylandDesktop, WithoutATrayTheKeyLeavesTheWindowsOnScreenAndTellsOnce) {
    if (WithTray()) GTEST_SKIP() << Compositor() << " has a notification area";
    MessageBoxScript boxes;
    CMainWnd& w = Launch();
    // No watcher answers: the icon falls back to XEmbed, which nothing embeds.
    ASSERT_TRUE(
        PumpUntil([&] { return LauncherPeer::tray_kind(w) == LauncherTray::Kind::kXEmbed; }));
    EXPECT_FALSE(XEmbedIconArea().has_value()) << "an XEmbed tray on " << Compositor();

    EXPECT_TRUE(PressWithoutWayBack(w, BossHidden::kLauncher));
    ASSERT_EQ(boxes.asked().size(), 1u);
    EXPECT_EQ(boxes.asked()[0].caption, "老板键");
    EXPECT_TRUE(PressWithoutWayBack(w, BossHidden::kLauncher));

    CVavorGame& game = Open();
    EXPECT_TRUE(PressWithoutWayBack(game, BossHidden::kGame));
    EXPECT_FALSE(OnScreen(w));
    EXPECT_EQ(boxes.asked().size(), 1u);
}

// A start hidden in the notification area ("-hh") waits there where the
// icon shows, until a click on it; where nothing shows the icon and the key
// cannot reach the client, the launcher comes on screen by itself: nothing
// else on the desktop would ever lead to it.
TEST_F(WaylandDesktop, AHiddenStartStaysHiddenOnlyWhereTheIconShows) {
    MessageBoxScript boxes;
    CMainWnd& w = Launch(StartMode::kHidden);
    if (WithTray()) {
        TestWatcher bus;
        std::string item;
        ASSERT_TRUE(PumpUntil(
            [&] {
                const std::vector<std::string> items = RegisteredItems(bus);
                item = items.empty() ? "" : items[0];
                return !item.empty() &&
                       LauncherPeer::tray_kind(w) == LauncherTray::Kind::kStatusNotifier;
            },
            15000));
        EXPECT_FALSE(w.get_visible());
        ASSERT_TRUE(ClickIcon(bus, item));
    }
    EXPECT_TRUE(PumpUntil([&] { return OnScreen(w) && LauncherPeer::portal_created(w); }, 15000));
    EXPECT_TRUE(boxes.asked().empty());
}

// The game hidden beside waybar's icon comes back by itself when waybar
// ends: nothing else shows the icon. Last: waybar does not come back.
TEST_F(WaylandDesktop, AGameHiddenBesideTheTrayComesBackWhenThePanelEnds) {
    if (!WithTray()) GTEST_SKIP() << Compositor() << " has no notification area";
    MessageBoxScript boxes;
    CMainWnd& w = Launch();
    ASSERT_TRUE(PumpUntil(
        [&] { return LauncherPeer::tray_kind(w) == LauncherTray::Kind::kStatusNotifier; }, 15000));
    CVavorGame& game = Open();
    ASSERT_TRUE(SeatKey("F10"));
    ASSERT_TRUE(PumpUntil(
        [&] { return LauncherPeer::boss_hidden(w) == BossHidden::kGame && !OnScreen(game); }));

    const char* session = std::getenv("ZELVANE_TEST_WAYLAND_DIR");
    ASSERT_NE(session, nullptr);
    pid_t panel = 0;
    std::ifstream(std::string(session) + "/waybar.pid") >> panel;
    ASSERT_GT(panel, 0);
    ASSERT_EQ(kill(panel, SIGTERM), 0);
    EXPECT_TRUE(PumpUntil([&] { return OnScreen(game); }, 15000));
    EXPECT_EQ(LauncherPeer::boss_hidden(w), BossHidden::kNone);
    EXPECT_FALSE(OnScreen(w));
    EXPECT_TRUE(boxes.asked().empty());
}

}  // namespace
}  // namespace zelvane
