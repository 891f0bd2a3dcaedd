#include "common/TestServers.h"  // before any X11 header, whose macros clash with it

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <functional>
#include <mutex>
#include <set>

#include "LauncherDoubles.h"
#include "LauncherPeer.h"
#include "UiTest.h"
#include "app/CMainWnd.h"
#include "bosskey/X11Hotkey.h"
#include "common/TempDir.h"
#include "tray/PortalShortcut.h"
#include "tray/TestPortal.h"
#include "tray/TestWatcher.h"
// After the toolkit's headers, whose names X11's macros would clash with.
#include <X11/Xlib.h>
#include <X11/keysym.h>

extern char** environ;

namespace zelvane {
namespace {

using namespace zelvane::testing;

constexpr const char* kItem = "org.kde.StatusNotifierItem";
constexpr const char* kMenu = "com.canonical.dbusmenu";

// The old system tray: owns the tray selection of the screen, as a panel
// with an XEmbed tray does, and keeps the icons that ask to be docked.
class XEmbedTray {
public:
    XEmbedTray() : m_dpy(XOpenDisplay(nullptr)) {
        const int screen = DefaultScreen(m_dpy);
        const Window root = RootWindow(m_dpy, screen);
        const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
        m_selection = XInternAtom(m_dpy, selection.c_str(), False);
        m_opcode = XInternAtom(m_dpy, "_NET_SYSTEM_TRAY_OPCODE", False);
        m_window = XCreateSimpleWindow(m_dpy, root, 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(m_dpy, m_selection, m_window, CurrentTime);
        XEvent manager{};
        manager.xclient.type = ClientMessage;
        manager.xclient.window = root;
        manager.xclient.message_type = XInternAtom(m_dpy, "MANAGER", False);
        manager.xclient.format = 32;
        manager.xclient.data.l[0] = CurrentTime;
        manager.xclient.data.l[1] = static_cast<long>(m_selection);
        manager.xclient.data.l[2] = static_cast<long>(m_window);
        XSendEvent(m_dpy, root, False, StructureNotifyMask, &manager);
        XSync(m_dpy, False);
    }
    ~XEmbedTray() {
        XDestroyWindow(m_dpy, m_window);
        XCloseDisplay(m_dpy);
    }
    XEmbedTray(const XEmbedTray&) = delete;
    XEmbedTray& operator=(const XEmbedTray&) = delete;

    // The icons that asked to dock and still exist.
    size_t docked() {
        XSync(m_dpy, False);
        while (XPending(m_dpy)) {
            XEvent event;
            XNextEvent(m_dpy, &event);
            if (event.type == ClientMessage && event.xclient.message_type == m_opcode &&
                event.xclient.data.l[1] == 0 /* request dock */) {
                const Window icon = static_cast<Window>(event.xclient.data.l[2]);
                XSelectInput(m_dpy, icon, StructureNotifyMask);
                XSync(m_dpy, False);
                m_icons.insert(icon);
            } else if (event.type == DestroyNotify) {
                m_icons.erase(event.xdestroywindow.window);
            }
        }
        return m_icons.size();
    }

private:
    Display* m_dpy;
    Atom m_selection;
    Atom m_opcode;
    Window m_window;
    std::set<Window> m_icons;
};

// The id of the entry with that label in a GetLayout answer; -1 if none.
int MenuEntry(GVariant* layout, const std::string& label) {
    int found = -1;
    if (!layout) return found;
    GVariant* root = g_variant_get_child_value(layout, 1);
    GVariant* children = g_variant_get_child_value(root, 2);
    for (gsize i = 0; i < g_variant_n_children(children); ++i) {
        GVariant* boxed = g_variant_get_child_value(children, i);
        GVariant* child = g_variant_get_variant(boxed);
        gint32 id = 0;
        GVariant* props = nullptr;
        g_variant_get_child(child, 0, "i", &id);
        props = g_variant_get_child_value(child, 1);
        const char* text = nullptr;
        if (g_variant_lookup(props, "label", "&s", &text) && label == text) found = id;
        g_variant_unref(props);
        g_variant_unref(child);
        g_variant_unref(boxed);
    }
    g_variant_unref(children);
    g_variant_unref(root);
    g_variant_unref(layout);
    return found;
}

GVariant* GetLayout(TestWatcher& watcher, const std::string& item) {
    return watcher.Call(item, "/MenuBar", kMenu, "GetLayout",
                        g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
}

bool ClickMenuEntry(TestWatcher& watcher, const std::string& item, int id) {
    GVariant* reply =
        watcher.Call(item, "/MenuBar", kMenu, "Event",
                     g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u));
    if (reply) g_variant_unref(reply);
    return reply != nullptr;
}

bool CallItem(TestWatcher& watcher, const std::string& item, const char* method, int x, int y) {
    GVariant* reply =
        watcher.Call(item, "/StatusNotifierItem", kItem, method, g_variant_new("(ii)", x, y));
    if (reply) g_variant_unref(reply);
    return reply != nullptr;
}

// The desktop's portal holds the boss key: it bound the shortcut, and the
// launcher let its own grab of the key go.
bool PortalHoldsTheKey(const TestPortal& portal) {
    return !portal.binds().empty() && !KeyHeldByAClient(XK_F10);
}

class Tray : public ::testing::Test {
protected:
    std::unique_ptr<CMainWnd> Make(StartMode mode) {
        CMainWnd::Options options;
        options.mode = mode;
        options.module_dir = dir.path() + "/";
        options.peers = FakePeers(log);
        options.on_closed = [this] { ++closed; };
        auto launcher = std::make_unique<CMainWnd>(std::move(options));
        if (mode == StartMode::kNormal) launcher->show();
        return launcher;
    }

    static bool Shows(CMainWnd& w, LauncherTray::Kind kind) {
        return PumpUntil([&] { return LauncherPeer::tray_kind(w) == kind; });
    }

    TempDir dir;
    PeerLog log;
    int closed = 0;
    XEmbedTray xembed;
    TestWatcher watcher;
};

TEST_F(Tray, WithoutAWatcherTheXEmbedIconDocks) {
    auto w = Make(StartMode::kHidden);
    EXPECT_TRUE(Shows(*w, LauncherTray::Kind::kXEmbed));
    EXPECT_TRUE(PumpUntil([&] { return xembed.docked() == 1; }));
    // A hidden start stays hidden.
    EXPECT_FALSE(w->get_visible());
}

TEST_F(Tray, AWatcherTakesOverFromTheXEmbedIconAndHandsBack) {
    auto w = Make(StartMode::kNormal);
    ASSERT_TRUE(Shows(*w, LauncherTray::Kind::kXEmbed));
    ASSERT_TRUE(PumpUntil([&] { return xembed.docked() == 1; }));

    // A panel with a watcher starts: one icon, on the bus.
    ASSERT_TRUE(watcher.Start());
    EXPECT_TRUE(Shows(*w, LauncherTray::Kind::kStatusNotifier));
    EXPECT_TRUE(PumpUntil([&] { return xembed.docked() == 0; }));
    EXPECT_EQ(watcher.items().size(), 1u);

    // It goes away again: the XEmbed icon is back.
    watcher.Stop();
    EXPECT_TRUE(Shows(*w, LauncherTray::Kind::kXEmbed));
    EXPECT_TRUE(PumpUntil([&] { return xembed.docked() == 1; }));
}

TEST_F(Tray, ActivatingTheItemShowsTheHiddenLauncher) {
    ASSERT_TRUE(watcher.Start());
    auto w = Make(StartMode::kHidden);
    ASSERT_TRUE(Shows(*w, LauncherTray::Kind::kStatusNotifier));
    ASSERT_EQ(watcher.items().size(), 1u);
    EXPECT_FALSE(w->get_visible());
    EXPECT_EQ(log.portals_made, 0);

    // Not installed: the skin's picture alone.
    EXPECT_EQ(
        Printed(watcher.Property(watcher.items()[0], "/StatusNotifierItem", kItem, "IconName")),
        "''");
    ASSERT_TRUE(CallItem(watcher, watcher.items()[0], "Activate", 0, 0));
    EXPECT_TRUE(PumpUntil([&] { return w->get_mapped(); }));
    // The first show of a hidden start brings the portal with it.
    EXPECT_TRUE(LauncherPeer::portal_created(*w));
    EXPECT_EQ(log.portals_made, 1);
    // Nothing docked beside it.
    EXPECT_EQ(xembed.docked(), 0u);
}

TEST_F(Tray, TheMenusExitClosesWithoutAsking) {
    ASSERT_TRUE(watcher.Start());
    auto w = Make(StartMode::kNormal);
    ASSERT_TRUE(Shows(*w, LauncherTray::Kind::kStatusNotifier));
    const std::string item = watcher.items().at(0);
    MessageBoxScript boxes;

    const int exit_id = MenuEntry(GetLayout(watcher, item), "退出");
    ASSERT_NE(exit_id, -1);
    ASSERT_TRUE(ClickMenuEntry(watcher, item, exit_id));
    EXPECT_TRUE(PumpUntil([&] { return closed == 1; }));
    EXPECT_TRUE(boxes.asked().empty());
    // The icon leaves the panel with the launcher.
    EXPECT_TRUE(PumpUntil([&] { return watcher.items().empty(); }));
    EXPECT_EQ(LauncherPeer::tray_kind(*w), LauncherTray::Kind::kNone);
}

TEST_F(Tray, AHostWithoutMenusGetsTheLaunchersMenu) {
    ASSERT_TRUE(watcher.Start());
    auto w = Make(StartMode::kHidden);
    ASSERT_TRUE(Shows(*w, LauncherTray::Kind::kStatusNotifier));
    ASSERT_TRUE(CallItem(watcher, watcher.items().at(0), "ContextMenu", 200, 150));
    EXPECT_TRUE(PumpUntil([&] { return MenuShown(); }));
    EXPECT_FALSE(w->get_visible());
    XKey(XK_Escape);
    EXPECT_TRUE(PumpUntil([&] { return !MenuShown(); }));
    EXPECT_EQ(closed, 0);
}

// Where the key reaches the program only while it has the focus (XWayland),
// the icon on the bus is the way back to a hidden launcher only while a host
// shows it: once the watcher goes, or its last host, the launcher comes back
// by itself. The XEmbed icon offered then is no way back, as this tray never
// embeds it.
TEST_F(Tray, ALauncherHiddenBesideTheItemComesBackWhenNoHostShowsIt) {
    X11Hotkey::SetOnlyWhileFocusedForTesting(true);
    struct Reset {
        ~Reset() { X11Hotkey::SetOnlyWhileFocusedForTesting(std::nullopt); }
    } reset;
    MessageBoxScript boxes;
    const std::vector<std::pair<const char*, std::function<void()>>> losses = {
        {"the watcher goes", [&] { watcher.Stop(); }},
        {"its last host goes", [&] { watcher.SetHost(false); }},
    };
    for (const auto& [what, lose] : losses) {
        SCOPED_TRACE(what);
        watcher.SetHost(true);
        ASSERT_TRUE(watcher.Start());
        auto w = Make(StartMode::kNormal);
        ASSERT_TRUE(Shows(*w, LauncherTray::Kind::kStatusNotifier));
        ASSERT_TRUE(PumpUntil([&] { return w->get_mapped(); }));
        XKey(XK_F10);
        ASSERT_TRUE(PumpUntil([&] { return !w->get_visible(); }));
        EXPECT_EQ(LauncherPeer::boss_hidden(*w), BossKeyHiding::Hidden::kLauncher);

        lose();
        EXPECT_TRUE(PumpUntil([&] { return w->get_mapped(); }));
        EXPECT_EQ(LauncherPeer::boss_hidden(*w), BossKeyHiding::Hidden::kNone);
        EXPECT_TRUE(Shows(*w, LauncherTray::Kind::kXEmbed));
        // Nothing to come back from now: the key minimises.
        IconifyRequests requests;
        XKey(XK_F10);
        EXPECT_TRUE(PumpUntil([&] { return requests.count(*w) == 1; }));
        EXPECT_TRUE(w->get_visible());
        w.reset();
        watcher.Stop();
    }
}

// Where the key reaches the program only while it has the focus, the
// portal holding it is the way back: the launcher hides on its press, and
// comes back by itself when the desktop ends the shortcut's session. No host
// shows an icon meanwhile: this tray never embeds the XEmbed one.
TEST_F(Tray, ALauncherHiddenByThePortalsKeyComesBackWhenThePortalDropsIt) {
    X11Hotkey::SetOnlyWhileFocusedForTesting(true);
    struct Reset {
        ~Reset() { X11Hotkey::SetOnlyWhileFocusedForTesting(std::nullopt); }
    } reset;
    MessageBoxScript boxes;
    TestPortal portal;
    ASSERT_TRUE(portal.Start());
    auto w = Make(StartMode::kNormal);
    ASSERT_TRUE(PumpUntil([&] { return PortalHoldsTheKey(portal) && w->get_mapped(); }));
    ASSERT_TRUE(Shows(*w, LauncherTray::Kind::kXEmbed));
    const std::string session = portal.binds().at(0).session;
    portal.Activate(session, PortalShortcut::kShortcutId);
    ASSERT_TRUE(PumpUntil([&] { return !w->get_visible(); }));

    portal.CloseSession(session);
    EXPECT_TRUE(PumpUntil([&] { return w->get_mapped(); }));
    EXPECT_EQ(LauncherPeer::boss_hidden(*w), BossKeyHiding::Hidden::kNone);
    EXPECT_FALSE(PortalHoldsTheKey(portal));
    EXPECT_TRUE(boxes.asked().empty());
}

// A hidden start where the key reaches the program only while it has the
// focus: it waits out of sight while a host shows the item or the portal
// holds the key, and comes on screen where neither does, as soon as both
// have answered: nothing else would ever lead to it. This tray never embeds
// the XEmbed icon.
TEST_F(Tray, AHiddenStartComesOnScreenWhereNothingCouldShowIt) {
    X11Hotkey::SetOnlyWhileFocusedForTesting(true);
    struct Reset {
        ~Reset() { X11Hotkey::SetOnlyWhileFocusedForTesting(std::nullopt); }
    } reset;
    MessageBoxScript boxes;
    {
        SCOPED_TRACE("a host shows the item, then the watcher goes");
        ASSERT_TRUE(watcher.Start());
        auto w = Make(StartMode::kHidden);
        ASSERT_TRUE(Shows(*w, LauncherTray::Kind::kStatusNotifier));
        EXPECT_FALSE(w->get_visible());
        watcher.Stop();
        EXPECT_TRUE(PumpUntil([&] { return w->get_mapped(); }));
        EXPECT_TRUE(LauncherPeer::portal_created(*w));
    }
    {
        SCOPED_TRACE("the portal holds the key");
        TestPortal portal;
        ASSERT_TRUE(portal.Start());
        auto w = Make(StartMode::kHidden);
        ASSERT_TRUE(PumpUntil([&] {
            return PortalHoldsTheKey(portal) &&
                   LauncherPeer::tray_kind(*w) == LauncherTray::Kind::kXEmbed;
        }));
        EXPECT_FALSE(w->get_visible());
    }
    {
        SCOPED_TRACE("neither");
        auto w = Make(StartMode::kHidden);
        EXPECT_TRUE(PumpUntil([&] { return w->get_mapped(); }));
        EXPECT_EQ(LauncherPeer::tray_kind(*w), LauncherTray::Kind::kXEmbed);
    }
    EXPECT_TRUE(boxes.asked().empty());
}

// Run on its own (see tests/CMakeLists.txt): it ends the test's session bus.
TEST_F(Tray, ASessionBusThatEndsLeavesTheLauncherWithTheXEmbedIcon) {
    ASSERT_TRUE(watcher.Start());
    auto w = Make(StartMode::kNormal);
    ASSERT_TRUE(Shows(*w, LauncherTray::Kind::kStatusNotifier));
    GVariant* reply =
        watcher.Call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                     "GetConnectionUnixProcessID", g_variant_new("(s)", "org.freedesktop.DBus"));
    ASSERT_TRUE(reply);
    guint32 daemon = 0;
    g_variant_get(reply, "(u)", &daemon);
    g_variant_unref(reply);
    ASSERT_EQ(kill(static_cast<pid_t>(daemon), SIGTERM), 0);

    // The program goes on, its icon in the old tray.
    EXPECT_TRUE(Shows(*w, LauncherTray::Kind::kXEmbed));
    EXPECT_TRUE(PumpUntil([&] { return xembed.docked() == 1; }));
    EXPECT_EQ(closed, 0);
}

// The real program, started hidden as a player's autostart would, brought
// back and ended through its icon on the bus.
TEST_F(Tray, TheHiddenProgramComesBackFromItsIconAndEndsFromItsMenu) {
    HttpTestServer server;
    std::mutex mutex;
    int sign_ins = 0;
    server.server().Get("/game/s/qzta/", [&](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(mutex);
        ++sign_ins;
        res.set_content("<html><body>portal</body></html>", "text/html");
    });
    server.Start();
    for (const char* file : {"zelvane", "libzelvane-web.so", "trobelix"}) {
        std::filesystem::copy_file(std::string(ZELVANE_BIN_DIR) + "/" + file, dir.File(file));
    }
    WriteFile(dir.File("static.ini"), "[qzta]\nstart=1\n[hosts]\nportal=" + server.Host() + "\n");
    // The icon where the package puts it, in the player's own data folder.
    const std::string icons = std::string(getenv("XDG_DATA_HOME")) + "/icons/hicolor/64x64/apps";
    std::filesystem::create_directories(icons);
    std::filesystem::copy_file(ZELVANE_ICON_PNG, icons + "/org.zelvane.Zelvane.png");
    ASSERT_TRUE(watcher.Start());

    std::string program = dir.File("zelvane");
    std::string hidden = "-hh";
    char* argv[] = {program.data(), hidden.data(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ), 0);
    int status = 0;
    auto ended = [&] { return waitpid(pid, &status, WNOHANG) == pid; };

    EXPECT_TRUE(PumpUntil([&] { return watcher.items().size() == 1; }, 15000));
    const std::string item = watcher.items().empty() ? "" : watcher.items()[0];
    // Installed, its icon comes from the theme; the skin's picture travels too.
    EXPECT_EQ(Printed(watcher.Property(item, "/StatusNotifierItem", kItem, "IconName")),
              "'org.zelvane.Zelvane'");
    EXPECT_EQ(
        Printed(watcher.Property(item, "/StatusNotifierItem", kItem, "IconPixmap")).substr(0, 10),
        "[(64, 64, ");
    EXPECT_FALSE(VisibleWindowNamed("VantoroVelmira"));
    EXPECT_TRUE(CallItem(watcher, item, "Activate", 0, 0));
    EXPECT_TRUE(PumpUntil([&] { return VisibleWindowNamed("VantoroVelmira"); }, 15000));
    EXPECT_TRUE(PumpUntil(
        [&] {
            std::lock_guard lock(mutex);
            return sign_ins == 1;
        },
        15000));

    const int exit_id = MenuEntry(GetLayout(watcher, item), "退出");
    EXPECT_NE(exit_id, -1);
    EXPECT_TRUE(ClickMenuEntry(watcher, item, exit_id));
    const bool gone = PumpUntil(ended, 15000);
    EXPECT_TRUE(gone);
    if (!gone) {
        kill(pid, SIGTERM);
        waitpid(pid, &status, 0);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace zelvane
