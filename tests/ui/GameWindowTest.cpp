#include "common/TestServers.h"  // before any X11 header, whose macros clash with it

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

#include "GameTestKit.h"
#include "LauncherDoubles.h"
#include "LauncherPeer.h"
#include "UiTest.h"
#include "app/CMainWnd.h"
#include "base/GObjectPtr.h"
#include "bosskey/CBosskey.h"
#include "common/TempDir.h"
#include "game/CVavorGame.h"
#include "platform/OpenUri.h"
#include "platform/Screen.h"
#include "skin/SkinImage.h"

// X11 last: its macros clash with the toolkit's and the test framework's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>

namespace zelvane {

namespace {

using namespace zelvane::testing;

// The test screen's desktop has a panel on the left and one at the bottom,
// published as a window manager publishes them, so that a window as large as
// the work area can be told from one as large as the monitor.
constexpr int kPanelLeft = 64;
constexpr int kPanelBottom = 36;

void PublishWorkArea() {
    Display* dpy = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    const Window root = DefaultRootWindow(dpy);
    auto atom = [&](const char* name) { return XInternAtom(dpy, name, False); };
    // The root window stands in for the manager's check window: it names
    // itself, which is all a client looks for.
    const unsigned long check = root;
    XChangeProperty(dpy, root, atom("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&check), 1);
    const Atom supported[] = {atom("_NET_WORKAREA"), atom("_NET_CURRENT_DESKTOP")};
    XChangeProperty(dpy, root, atom("_NET_SUPPORTED"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(supported), 2);
    const long desktop = 0;
    XChangeProperty(dpy, root, atom("_NET_CURRENT_DESKTOP"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&desktop), 1);
    const long area[] = {kPanelLeft, 0, DisplayWidth(dpy, DefaultScreen(dpy)) - kPanelLeft,
                         DisplayHeight(dpy, DefaultScreen(dpy)) - kPanelBottom};
    XChangeProperty(dpy, root, atom("_NET_WORKAREA"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(area), 4);
    XSync(dpy, False);
}

class WorkAreaEnvironment : public ::testing::Environment {
public:
    void SetUp() override { PublishWorkArea(); }
};
[[maybe_unused]] const auto* const kWorkArea =
    ::testing::AddGlobalTestEnvironment(new WorkAreaEnvironment);

// A box or dialog of this program up on the screen under that title.
std::optional<ScreenRect> DialogOnScreen(const std::string& title) {
    for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
        if (window->get_title() == title) {
            if (auto rect = XRect(*window)) return rect;
        }
    }
    return std::nullopt;
}

std::vector<CBosskey*> BossKeyDialogsUp() {
    std::vector<CBosskey*> up;
    for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
        auto* dialog = dynamic_cast<CBosskey*>(window);
        if (dialog && dialog->get_visible()) up.push_back(dialog);
    }
    return up;
}

// Presses a drawn button as an assistive tool does: past any modal grab,
// which holds back the mouse's clicks.
bool PressAccessible(Gtk::Widget& widget, const std::string& name) {
    AtkObject* host = gtk_widget_get_accessible(widget.gobj());
    for (int i = 0; i < atk_object_get_n_accessible_children(host); ++i) {
        auto child = GObjectPtr<AtkObject>::Adopt(atk_object_ref_accessible_child(host, i));
        const char* child_name = child ? atk_object_get_name(child.get()) : nullptr;
        if (child_name && name == child_name && ATK_IS_ACTION(child.get())) {
            if (!atk_action_do_action(ATK_ACTION(child.get()), 0)) return false;
            // The press runs from an idle call; one of lower priority runs
            // after it.
            bool pressed = false;
            Glib::signal_idle().connect_once([&] { pressed = true; }, G_PRIORITY_LOW);
            return PumpUntil([&] { return pressed; });
        }
    }
    return false;
}

class GameWindow : public ::testing::Test {
protected:
    void SetUp() override {
        server.server().Get("/play/", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex);
            ++plays;
            res.set_content("<html><body style='margin:0;background:#123456'></body></html>",
                            "text/html");
        });
        // A game that sizes itself once, as its page is read.
        server.server().Get("/sized/", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(
                "<html><body style='margin:0;background:#123456'><script>"
                "fetch('/size?w=' + innerWidth + '&h=' + innerHeight);"
                "</script></body></html>",
                "text/html");
        });
        server.server().Get("/size", [this](const httplib::Request& req, httplib::Response&) {
            std::lock_guard lock(mutex);
            page_size = {std::stoi(req.get_param_value("w")), std::stoi(req.get_param_value("h"))};
        });
        server.Start();
        // The program folder has a blank in its name, as installs often do.
        folder = MakeProgramFolder(dir.path(), ZELVANE_TROBELIX,
                                   "[qzta]\nstart=1\n[hosts]\npay=pay.test:81\n");
        SetUriOpener([this](const std::string& uri) { opened.push_back(uri); });
    }

    void TearDown() override {
        launcher.reset();
        SetUriOpener(nullptr);
        // No host outlives its game window, not even one still starting up:
        // one that is still bringing its engine up on a busy machine notices
        // only once it is up.
        EXPECT_TRUE(PumpUntil([&] { return HostsRunningFrom(folder) == 0; }, 30000));
    }

    CVavorGame& Open(bool maximize = false, int promo = 1) {
        CMainWnd::Options options;
        options.module_dir = folder + "/";
        options.peers = FakePeers(log);
        options.peers.make_game = RealGameWindows(NoWeb());
        launcher = std::make_unique<CMainWnd>(std::move(options));
        launcher->show();
        PumpUntil([&] { return LauncherPeer::portal(*launcher) != nullptr; });
        if (before_game) before_game();
        launcher->SetGameMaximized(maximize);
        promo == 1 ? launcher->AccountBound() : launcher->AccountNotBound();
        launcher->OpenGame({.address = server.Url(game_path), .server_name = "星辉一区"});
        auto* game = static_cast<CVavorGame*>(LauncherPeer::game(*launcher));
        EXPECT_TRUE(PumpUntil([&] { return XRect(*game).has_value(); }));
        return *game;
    }

    // Waits until the host's view is embedded and on screen where the frame
    // keeps it.
    bool WaitForHost(CVavorGame& game) {
        return PumpUntil(
            [&] {
                if (!game.GameViewId() || !game.GameViewEmbedded()) return false;
                const std::optional<ScreenRect> frame = XRect(game);
                const std::optional<ScreenRect> view = XRect(*game.GameViewId());
                return frame && view && *view == ViewRectIn(*frame);
            },
            15000);
    }

    int Plays() {
        std::lock_guard lock(mutex);
        return plays;
    }

    std::optional<std::pair<int, int>> PageSize() {
        std::lock_guard lock(mutex);
        return page_size;
    }

    TempDir dir;
    std::string folder;
    HttpTestServer server;
    std::mutex mutex;
    int plays = 0;
    std::optional<std::pair<int, int>> page_size;
    PeerLog log;
    std::vector<std::string> opened;
    std::string game_path = "/play/?server=1&name=a b";
    // Runs between the launcher's start and the game's.
    std::function<void()> before_game;
    std::unique_ptr<CMainWnd> launcher;
};

// On a screen smaller than the first size (1024 x 768), the window goes
// whole into the work area, out from under the panels, at no less than its
// smallest size there.
TEST_F(GameWindow, SizedAndPlacedFromThePrimaryScreen) {
    CVavorGame& game = Open();
    const ScreenRect screen = PrimaryMonitor();
    const GameGeometry g = InitialGameGeometry(screen.width, screen.height);
    ScreenRect want{screen.x + g.x, screen.y + g.y, g.width, g.height};
    // The first place there, 1024 x 688 at (0, 21), is wider than the work
    // area (960 x 732 at (64, 0)) and less tall than the smallest height.
    if (screen == ScreenRect{0, 0, 1024, 768}) want = {kPanelLeft, 21, 960, 700};
    EXPECT_TRUE(PumpUntil([&] { return XRect(game) == want; })) << XRect(game);
    EXPECT_EQ(game.get_title(), "VantoroVelmira");
    EXPECT_FALSE(launcher->get_visible());
}

TEST_F(GameWindow, ShowsTheGamePageInsideItsFrameAndReloadsOnF9) {
    CVavorGame& game = Open();
    ASSERT_TRUE(WaitForHost(game));
    const ScreenRect f = *XRect(game);
    const int x = f.x, y = f.y, w = f.width, h = f.height;
    // The page's colour inside the frame, the frame's own pixels around it.
    ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(x + w / 2, y + h / 2) == 0x123456; }, 15000));
    EXPECT_EQ(ScreenPixel(x + 3, y + 40), 0x123456u);
    EXPECT_EQ(ScreenPixel(x + w - 4, y + h - 4), 0x123456u);
    EXPECT_NE(ScreenPixel(x + w / 2, y + 20), 0x123456u);
    EXPECT_NE(ScreenPixel(x + 1, y + h / 2), 0x123456u);
    EXPECT_NE(ScreenPixel(x + w / 2, y + h - 2), 0x123456u);

    ASSERT_EQ(Plays(), 1);
    // Without a window manager the keyboard follows the pointer: keep it on the
    // frame, as a player's focus would be. X takes the two in order.
    XMoveTo(x + 300, y + 20);
    XKey(GDK_KEY_F9);
    EXPECT_TRUE(PumpUntil([&] { return Plays() == 2; }, 10000));
}

TEST_F(GameWindow, F9StartsANewHostForTheSameGameAfterTheHostDied) {
    CVavorGame& game = Open();
    ASSERT_TRUE(WaitForHost(game));
    const ScreenRect f = *XRect(game);
    ASSERT_TRUE(PumpUntil(
        [&] { return ScreenPixel(f.x + f.width / 2, f.y + f.height / 2) == 0x123456; }, 15000));
    const std::vector<pid_t> first = HostPidsFrom(folder);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(::kill(first[0], SIGKILL), 0);
    // The window notices: no view is left to send commands to.
    ASSERT_TRUE(PumpUntil([&] { return !game.GameViewId(); }, 15000));
    ASSERT_EQ(Plays(), 1);

    XMoveTo(f.x + 300, f.y + 20);
    XKey(GDK_KEY_F9);
    // A new host for the same address, embedded where the old one was.
    ASSERT_TRUE(WaitForHost(game));
    EXPECT_TRUE(PumpUntil([&] { return Plays() == 2; }, 15000));
    EXPECT_TRUE(PumpUntil(
        [&] { return ScreenPixel(f.x + f.width / 2, f.y + f.height / 2) == 0x123456; }, 15000));
    const std::vector<pid_t> second = HostPidsFrom(folder);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(second[0], first[0]);
    // And it takes F9 as the first one did.
    XKey(GDK_KEY_F9);
    EXPECT_TRUE(PumpUntil([&] { return Plays() == 3; }, 15000));
}

TEST_F(GameWindow, GamePageStartsAtTheSizeItIsShownAt) {
    game_path = "/sized/";
    for (const bool maximize : {false, true}) {
        SCOPED_TRACE(maximize ? "maximised at creation" : "as created");
        {
            std::lock_guard lock(mutex);
            page_size.reset();
        }
        CVavorGame& game = Open(maximize);
        // The boss key hides the game before its page is up; the page still
        // starts at the size it will be shown at.
        LauncherPeer::PressBossKey(*launcher);
        ASSERT_FALSE(game.get_visible());
        ASSERT_TRUE(PumpUntil([&] { return PageSize().has_value(); }, 15000));
        LauncherPeer::PressBossKey(*launcher);
        ASSERT_TRUE(WaitForHost(game));
        const ScreenRect view = *XRect(*game.GameViewId());
        EXPECT_EQ(PageSize(), std::make_pair(view.width, view.height));
        launcher.reset();
        // The host's end includes its leak check's walk of the heap, which a
        // loaded machine makes take seconds.
        ASSERT_TRUE(PumpUntil([&] { return HostsRunningFrom(folder) == 0; }, 30000));
    }
}

TEST_F(GameWindow, MaximiseCoversTheWorkAreaAndRestores) {
    CVavorGame& game = Open();
    ASSERT_TRUE(WaitForHost(game));
    const ScreenRect before = *XRect(game);
    const ScreenRect area = PrimaryWorkArea();
    // The test's panels make the work area smaller than the monitor.
    ASSERT_NE(area, PrimaryMonitor());
    EXPECT_TRUE(PumpUntil([&] { return MaxButtonShows(game, kMaxPicture); }));
    EXPECT_FALSE(MaxButtonShows(game, kRestorePicture));

    ClickIn(game, game.layout().max);
    EXPECT_TRUE(PumpUntil([&] { return XRect(game) == area; })) << XRect(game);
    EXPECT_TRUE(PumpUntil([&] { return XRect(*game.GameViewId()) == ViewRectIn(area); }))
        << XRect(*game.GameViewId());
    EXPECT_TRUE(PumpUntil([&] { return MaxButtonShows(game, kRestorePicture); }));
    // The host hears of the first maximise.
    EXPECT_TRUE(game.MaxNotified());
    // A maximised window is not dragged by its caption.
    ASSERT_TRUE(XDrag(game, area.x + 200, area.y + 20, area.x + 260, area.y + 70));
    EXPECT_EQ(XRect(game), area);

    // The same button, now showing the restore picture, gives the old place back.
    ClickIn(game, game.layout().max);
    EXPECT_TRUE(PumpUntil([&] { return XRect(game) == before; })) << XRect(game);
    EXPECT_TRUE(PumpUntil([&] { return XRect(*game.GameViewId()) == ViewRectIn(before); }))
        << XRect(*game.GameViewId());
    EXPECT_TRUE(PumpUntil([&] { return MaxButtonShows(game, kMaxPicture); }));
}

TEST_F(GameWindow, MaximisedAtCreationFillsTheWorkAreaWithoutANotice) {
    CVavorGame& game = Open(true);
    const ScreenRect area = PrimaryWorkArea();
    EXPECT_TRUE(PumpUntil([&] { return XRect(game) == area; })) << XRect(game);
    EXPECT_TRUE(PumpUntil([&] { return MaxButtonShows(game, kRestorePicture); }));
    // The view is placed in the work area's frame (WaitForHost checks it).
    ASSERT_TRUE(WaitForHost(game));
    EXPECT_FALSE(game.MaxNotified());
    EXPECT_TRUE(PumpUntil(
        [&] { return ScreenPixel(area.x + area.width - 4, area.y + area.height - 4) == 0x123456; },
        15000));
}

TEST_F(GameWindow, DoubleClickOnTheCaptionTogglesMaximise) {
    CVavorGame& game = Open();
    const ScreenRect before = *XRect(game);
    const ScreenRect area = PrimaryWorkArea();
    // Each press is handled before the button comes up again, as with a hand.
    auto double_click = [&](int x, int y) { ASSERT_TRUE(XDoubleClick(game, x, y)); };
    double_click(before.x + 200, before.y + 20);
    EXPECT_TRUE(PumpUntil([&] { return XRect(game) == area; })) << XRect(game);
    // Nothing of a drag is left to act on the next motion.
    XMoveTo(area.x + 260, area.y + 30);
    ASSERT_TRUE(XMarker(game));
    EXPECT_EQ(XRect(game), area);

    // Elsewhere on the caption, so the toolkit does not count a third click.
    double_click(area.x + 320, area.y + 20);
    EXPECT_TRUE(PumpUntil([&] { return XRect(game) == before; })) << XRect(game);
}

TEST_F(GameWindow, ALostGrabEndsAnEdgeDrag) {
    CVavorGame& game = Open();
    ASSERT_TRUE(WaitForHost(game));
    const ScreenRect f = *XRect(game);
    XMoveTo(f.x + f.width - 2, f.y + f.height / 2);
    XButton(1, true);
    ASSERT_TRUE(XMarker(game));
    XMoveTo(f.x + f.width + 38, f.y + f.height / 2);
    const ScreenRect wider{f.x, f.y, f.width + 40, f.height};
    ASSERT_TRUE(PumpUntil([&] { return XRect(game) == wider; })) << XRect(game);
    // The boss key hides the window in the middle of the drag, and the button
    // comes up while it is away.
    XKey(GDK_KEY_F10);
    ASSERT_TRUE(PumpUntil([&] { return !XRect(game); }));
    XButton(1, false);
    XKey(GDK_KEY_F10);
    ASSERT_TRUE(PumpUntil([&] { return XRect(game).has_value(); }));
    // Plain motion over the window sizes nothing.
    XMoveTo(f.x + 300, f.y + 20);
    ASSERT_TRUE(XMarker(game));
    EXPECT_EQ(XRect(game), wider);
}

TEST_F(GameWindow, CloseAsksThenReturnsToTheLauncher) {
    CVavorGame& game = Open();
    ASSERT_TRUE(WaitForHost(game));
    MessageBoxScript boxes(MbResult::kCancel);
    ClickIn(game, game.layout().close);
    ASSERT_TRUE(PumpUntil([&] { return !boxes.asked().empty(); }));
    ASSERT_TRUE(XMarker(game));
    ASSERT_EQ(boxes.asked().size(), 1u);
    EXPECT_EQ(boxes.asked()[0].text, "确定要退出当前正在玩的游戏吗？");
    EXPECT_EQ(boxes.asked()[0].icon, MbIcon::kWarning);
    EXPECT_TRUE(boxes.asked()[0].topmost);
    EXPECT_TRUE(LauncherPeer::game(*launcher));
    EXPECT_FALSE(launcher->get_visible());

    boxes.set_answer(MbResult::kOk);
    ClickIn(game, game.layout().server);
    ASSERT_TRUE(PumpUntil([&] { return !LauncherPeer::game(*launcher); }));
    EXPECT_TRUE(launcher->get_visible());
    EXPECT_EQ(boxes.asked().size(), 2u);
    EXPECT_EQ(log.calls, std::vector<std::string>{"portal reload"});
    // As above: the host's leak check at its end takes seconds under load.
    EXPECT_TRUE(PumpUntil([&] { return HostsRunningFrom(folder) == 0; }, 30000));
}

TEST_F(GameWindow, ASecondPressWhileABoxOrTheBossKeyDialogIsUpOpensNoSecondOne) {
    CVavorGame& game = Open();
    ASSERT_TRUE(WaitForHost(game));
    MessageBoxScript boxes;
    boxes.hold();
    ClickIn(game, game.layout().close);
    ASSERT_TRUE(PumpUntil([&] { return boxes.asked().size() == 1; }));
    // Both buttons ask the same question.
    ClickIn(game, game.layout().close);
    ClickIn(game, game.layout().server);
    ASSERT_TRUE(XMarker(game));
    EXPECT_EQ(boxes.asked().size(), 1u);
    // Answered, the question may come again; its answer acts once.
    boxes.Answer(0, MbResult::kCancel);
    EXPECT_TRUE(LauncherPeer::game(*launcher));
    ClickIn(game, game.layout().server);
    ASSERT_TRUE(PumpUntil([&] { return boxes.asked().size() == 2; }));

    // The boss-key dialog is modal, so only an assistive tool's press reaches
    // the button under it.
    ASSERT_TRUE(PressAccessible(game, "老板键"));
    ASSERT_TRUE(PumpUntil([&] { return BossKeyDialogsUp().size() == 1; }));
    // Neither a second dialog nor a new one in place of the first, which
    // would drop what the player has typed into it.
    g_object_set_data(G_OBJECT(BossKeyDialogsUp()[0]->gobj()), "first", GINT_TO_POINTER(1));
    ASSERT_TRUE(PressAccessible(game, "老板键"));
    ASSERT_EQ(BossKeyDialogsUp().size(), 1u);
    EXPECT_TRUE(g_object_get_data(G_OBJECT(BossKeyDialogsUp()[0]->gobj()), "first"));

    boxes.Answer(1, MbResult::kOk);
    EXPECT_TRUE(PumpUntil([&] { return !LauncherPeer::game(*launcher); }));
    EXPECT_TRUE(BossKeyDialogsUp().empty());
}

TEST_F(GameWindow, ClosingTheWindowTakesItsBoxDownUnanswered) {
    CVavorGame& game = Open();
    ASSERT_TRUE(WaitForHost(game));
    // A box on the screen goes with the window.
    ClickIn(game, game.layout().close);
    ASSERT_TRUE(PumpUntil([&] { return DialogOnScreen("退出提示").has_value(); }));
    launcher->PostCloseGame();
    ASSERT_TRUE(PumpUntil([&] { return !LauncherPeer::game(*launcher); }));
    EXPECT_TRUE(PumpUntil([&] { return !DialogOnScreen("退出提示"); }));

    // An answer that comes after its window has gone reaches nothing: not
    // the freed window, and not the game that is up by then.
    MessageBoxScript boxes;
    boxes.hold();
    launcher->OpenGame({.address = server.Url(game_path), .server_name = "星辉一区"});
    auto* second = static_cast<CVavorGame*>(LauncherPeer::game(*launcher));
    ASSERT_TRUE(PumpUntil([&] { return XRect(*second).has_value(); }));
    ClickIn(*second, second->layout().close);
    ASSERT_TRUE(PumpUntil([&] { return boxes.asked().size() == 1; }));
    launcher->PostCloseGame();
    ASSERT_TRUE(PumpUntil([&] { return !LauncherPeer::game(*launcher); }));
    launcher->OpenGame({.address = server.Url(game_path), .server_name = "星辉一区"});
    auto* third = static_cast<CVavorGame*>(LauncherPeer::game(*launcher));
    ASSERT_TRUE(PumpUntil([&] { return XRect(*third).has_value(); }));
    boxes.Answer(0, MbResult::kOk);
    ASSERT_TRUE(XMarker(*third));
    EXPECT_EQ(LauncherPeer::game(*launcher), third);
}

TEST_F(GameWindow, TheBossKeyHidesAndBringsBackTheBoxWithTheWindow) {
    CVavorGame& game = Open();
    ASSERT_TRUE(WaitForHost(game));
    ClickIn(game, game.layout().close);
    ASSERT_TRUE(PumpUntil([&] { return DialogOnScreen("退出提示").has_value(); }));
    XKey(GDK_KEY_F10);
    EXPECT_TRUE(PumpUntil([&] { return !XRect(game) && !DialogOnScreen("退出提示"); }));
    XKey(GDK_KEY_F10);
    EXPECT_TRUE(PumpUntil([&] { return XRect(game) && DialogOnScreen("退出提示"); }));
    // Still the same question, unanswered: the game plays on.
    EXPECT_EQ(LauncherPeer::game(*launcher), &game);
}

TEST_F(GameWindow, WindowManagerCloseAlsoReturnsToTheLauncher) {
    CVavorGame& game = Open();
    GdkEvent* event = gdk_event_new(GDK_DELETE);
    event->any.window = GDK_WINDOW(g_object_ref(game.get_window()->gobj()));
    gtk_main_do_event(event);
    gdk_event_free(event);
    ASSERT_TRUE(PumpUntil([&] { return !LauncherPeer::game(*launcher); }));
    EXPECT_TRUE(launcher->get_visible());
}

TEST_F(GameWindow, PayButtonOpensThePayHostTheLauncherRead) {
    // The hosts are the launcher's: a static.ini changed since it started is
    // not read again.
    before_game = [&] {
        WriteFile(folder + "/static.ini", "[qzta]\nstart=1\n[hosts]\npay=elsewhere.test:82\n");
    };
    CVavorGame& game = Open();
    ClickIn(game, game.layout().pay);
    ASSERT_TRUE(PumpUntil([&] { return !opened.empty(); }));
    ASSERT_TRUE(XMarker(game));
    EXPECT_EQ(opened, std::vector<std::string>{"http://pay.test:81/?g=qzta"});
}

TEST_F(GameWindow, BindButtonAnimatesUntilTheAccountIsBound) {
    CVavorGame& game = Open(false, 0);
    const int W = game.Width();
    EXPECT_EQ(game.BindRect(), (SkinRect{W - 532, 9, W - 396, 31}));
    EXPECT_EQ(game.layout().caption.right, W - 537);
    ASSERT_TRUE(PumpUntil([&] { return game.BindFrame() >= 3; }));
    launcher->AccountBound();
    ASSERT_TRUE(PumpUntil([&] { return game.BindRect().empty(); }, 5000));
    EXPECT_EQ(game.layout().caption.right, W - 396);
}

TEST_F(GameWindow, EdgesResizeDownToTheMinimumAndTheCaptionDrags) {
    CVavorGame& game = Open();
    // A player always has the view embedded: its size must not hold the frame.
    ASSERT_TRUE(WaitForHost(game));
    // The toolkit, and a window manager through the size hints, keep a
    // window at least as large as it asks to be.
    Gtk::Requisition minimum, natural;
    game.get_preferred_size(minimum, natural);
    EXPECT_LE(minimum.width, 1050);
    EXPECT_LE(minimum.height, 700);
    const auto [min_w, min_h] = XMinimumSize(game);
    EXPECT_LE(min_w, 1050);
    EXPECT_LE(min_h, 700);
    const ScreenRect start = *XRect(game);
    const int x = start.x, y = start.y, w = start.width, h = start.height;
    auto frame_is = [&](const ScreenRect& want) {
        return PumpUntil([&] { return XRect(game) == want; });
    };
    // The right edge grows the window.
    ASSERT_TRUE(XDrag(game, x + w - 2, y + h / 2, x + w + 60, y + h / 2));
    EXPECT_TRUE(frame_is({x, y, w + 62, h})) << XRect(game);
    // The top-left corner shrinks it, not below 1050 x 700, and the right and
    // bottom edges stay where they are.
    ASSERT_TRUE(XDrag(game, x + 1, y + 1, x + 600, y + 400));
    const ScreenRect small{x + w + 62 - 1050, y + h - 700, 1050, 700};
    EXPECT_TRUE(frame_is(small)) << XRect(game);
    // The view follows the frame.
    EXPECT_TRUE(PumpUntil([&] { return XRect(*game.GameViewId()) == ViewRectIn(small); }))
        << XRect(*game.GameViewId());
    EXPECT_EQ(game.layout().close.left, 1050 - 32);
    // The caption moves the window while it is not maximised.
    ASSERT_TRUE(XDrag(game, small.x + 200, small.y + 20, small.x + 150, small.y + 60));
    EXPECT_TRUE(frame_is({small.x - 50, small.y + 40, 1050, 700})) << XRect(game);
}

TEST_F(GameWindow, MissingHostIsReportedAndTheFrameStillShows) {
    std::filesystem::remove(folder + "/trobelix");
    MessageBoxScript boxes;
    CVavorGame& game = Open();
    ASSERT_TRUE(PumpUntil([&] { return !boxes.asked().empty(); }));
    ASSERT_EQ(boxes.asked().size(), 1u);
    EXPECT_EQ(boxes.asked()[0].text, "程序数据破坏");
    EXPECT_TRUE(game.get_visible());
    EXPECT_FALSE(game.GameViewId());
}

}  // namespace
}  // namespace zelvane
