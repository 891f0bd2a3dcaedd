#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/messagedialog.h>

#include <algorithm>

#include "LauncherDoubles.h"
#include "LauncherPeer.h"
#include "UiTest.h"
#include "app/CMainWnd.h"
#include "bosskey/X11Hotkey.h"
#include "common/TempDir.h"
#include "platform/Screen.h"
// After the toolkit's headers, whose names X11's macros would clash with.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

namespace zelvane {
namespace {

using namespace zelvane::testing;

// Runs every call posted so far: posted calls run in order on the main loop.
void WaitForPosted() {
    bool done = false;
    PostTarget marker;
    marker.Post([&] { done = true; });
    PumpUntil([&] { return done; });
}

// For one test, the key's grab sees only the presses in the program's own
// windows, as under XWayland: the key alone is no way back.
class FocusOnlyGrab {
public:
    FocusOnlyGrab() { X11Hotkey::SetOnlyWhileFocusedForTesting(true); }
    ~FocusOnlyGrab() { X11Hotkey::SetOnlyWhileFocusedForTesting(std::nullopt); }
};

class Launcher : public ::testing::Test {
protected:
    std::unique_ptr<CMainWnd> Make(StartMode mode, const std::string& ini = "<none>") {
        if (ini != "<none>") WriteFile(dir.File("static.ini"), ini);
        CMainWnd::Options options;
        options.mode = mode;
        options.module_dir = dir.path() + "/";
        options.peers = FakePeers(log);
        options.on_closed = [this] { ++closed; };
        auto launcher = std::make_unique<CMainWnd>(std::move(options));
        if (mode == StartMode::kNormal) launcher->show();
        // A normal start makes its portal once the face is on screen.
        PumpUntil([&] {
            return mode == StartMode::kHidden || LauncherPeer::portal(*launcher) != nullptr;
        });
        return launcher;
    }

    static void ExpectPortalPlaced(CMainWnd& w) {
        Gtk::Widget& portal = LauncherPeer::portal(w)->widget();
        portal.show();
        PumpUntil([&] { return portal.get_allocated_width() == 700; });
        int x = -1, y = -1;
        portal.translate_coordinates(w, 0, 0, x, y);
        EXPECT_EQ(x, 409);
        EXPECT_EQ(y, 230);
        EXPECT_EQ(portal.get_allocated_width(), 700);
        EXPECT_EQ(portal.get_allocated_height(), 430);
        portal.hide();
    }

    // Screen point of a window point of the launcher.
    static void At(CMainWnd& w, int x, int y, int& sx, int& sy) {
        WindowOrigin(w, sx, sy);
        sx += x;
        sy += y;
    }

    // Moves the pointer there and waits until the launcher has seen it.
    void MoveOver(CMainWnd& w, int x, int y) {
        int sx, sy;
        At(w, x, y, sx, sy);
        XMoveTo(sx, sy);
        XMarker(w);
    }

    void ClickOn(CMainWnd& w, int x, int y) {
        int sx, sy;
        At(w, x, y, sx, sy);
        XClickAt(sx, sy);
        XMarker(w);
    }

    TempDir dir;
    PeerLog log;
    int closed = 0;
};

// Its face's size where the screen has room for it; on a smaller screen the
// face is drawn smaller, at one scale, and all of it is on the screen.
TEST_F(Launcher, SizeFromItsFaceCentredOnThePrimaryMonitor) {
    auto w = Make(StartMode::kNormal);
    EXPECT_EQ(w->get_title(), "VantoroVelmira");
    EXPECT_FALSE(w->get_decorated());
    ASSERT_TRUE(w->get_window());
    const ScreenRect screen = PrimaryMonitor();
    const double scale = std::min({1.0, screen.width / 1185.0, screen.height / 749.0});
    const int width = w->get_window()->get_width(), height = w->get_window()->get_height();
    if (scale == 1.0) {
        EXPECT_EQ(width, 1185);
        EXPECT_EQ(height, 749);
    } else {
        EXPECT_NEAR(width, 1185 * scale, 1);
        EXPECT_NEAR(height, 749 * scale, 1);
        EXPECT_TRUE(width == screen.width || height == screen.height) << width << " x " << height;
    }
    int x, y;
    WindowOrigin(*w, x, y);
    EXPECT_EQ(x, (screen.width - width) / 2);
    EXPECT_EQ(y, (screen.height - height) / 2);
}

TEST_F(Launcher, StartsWithTheFieldsAndConfigurationItShares) {
    auto w =
        Make(StartMode::kNormal, "[qzta]\nfilename=123_7.exe\n[hosts]\nportal=portal.test:81\n");
    EXPECT_EQ(w->signin()->m_strUid, "123");
    EXPECT_EQ(w->signin()->m_strSuid, "7");
    EXPECT_EQ(w->boss_key_host().boss_key(), 121);
    EXPECT_EQ(w->boss_key_name(), "F10");
    // One reading gives the identity and the hosts, and the first-start write
    // keeps the hosts.
    EXPECT_EQ(ReadFile(dir.File("static.ini")),
              "[qzta]\nfilename=7\nstart=1\nuid=123\n[hosts]\nportal=portal.test:81\n");
    EXPECT_EQ(w->hosts().portal, "portal.test:81");
    EXPECT_EQ(w->signin()->m_bPageLoading, 1);
    EXPECT_EQ(w->game_maximized(), true);
    EXPECT_EQ(w->signin()->m_bPromoFlag, 1);
    EXPECT_TRUE(KeyHeldByAClient(XK_F10));
    // The portal exists from the start in a normal start, placed on the face and
    // hidden until its page has loaded.
    EXPECT_EQ(log.portals_made, 1);
    ASSERT_TRUE(LauncherPeer::portal(*w));
    EXPECT_FALSE(LauncherPeer::portal(*w)->widget().get_visible());
    ExpectPortalPlaced(*w);
}

TEST_F(Launcher, ButtonsHoverAndTheCloseButtonAsksBeforeClosing) {
    auto w = Make(StartMode::kNormal);
    MoveOver(*w, 1130, 210);
    EXPECT_EQ(LauncherPeer::button_state(*w, LauncherFace::kCloseButton), 1);
    EXPECT_EQ(LauncherPeer::button_state(*w, LauncherFace::kMinButton), 0);
    MoveOver(*w, 1090, 210);
    EXPECT_EQ(LauncherPeer::button_state(*w, LauncherFace::kCloseButton), 0);
    EXPECT_EQ(LauncherPeer::button_state(*w, LauncherFace::kMinButton), 1);
    MoveOver(*w, 700, 400);
    EXPECT_EQ(LauncherPeer::button_state(*w, LauncherFace::kMinButton), 0);

    MessageBoxScript boxes(MbResult::kCancel);
    ClickOn(*w, 1130, 210);
    ASSERT_EQ(boxes.asked().size(), 1u);
    EXPECT_EQ(boxes.asked()[0].text, "确定要退出吗？");
    EXPECT_EQ(boxes.asked()[0].caption, "退出提示");
    EXPECT_EQ(boxes.asked()[0].buttons, MbButtons::kOkCancel);
    EXPECT_EQ(boxes.asked()[0].icon, MbIcon::kQuestion);
    // Cancel keeps everything, the close button back in its normal frame.
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(w->get_visible());
    EXPECT_EQ(LauncherPeer::button_state(*w, LauncherFace::kCloseButton), 0);
    EXPECT_TRUE(LauncherPeer::portal(*w));

    boxes.set_answer(MbResult::kOk);
    ClickOn(*w, 1130, 210);
    EXPECT_EQ(boxes.asked().size(), 2u);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(w->get_visible());
    EXPECT_FALSE(LauncherPeer::portal(*w));
    EXPECT_EQ(log.calls, std::vector<std::string>{"portal close"});
    EXPECT_FALSE(KeyHeldByAClient(XK_F10));
}

// The boxes' texts are Chinese, and so are their answers under every locale
// (the test runs in C.UTF-8, where the toolkit's stock words are English).
TEST_F(Launcher, MessageBoxesAnswerInTheLanguageOfTheirText) {
    auto label_of = [](Gtk::MessageDialog& dialog, int response) -> std::string {
        auto* button = dynamic_cast<Gtk::Button*>(dialog.get_widget_for_response(response));
        return button ? std::string(button->get_label()) : std::string("(none)");
    };
    auto exit_prompt = MakeMessageDialog(
        nullptr, {"确定要退出吗？", "退出提示", MbButtons::kOkCancel, MbIcon::kQuestion});
    EXPECT_EQ(label_of(*exit_prompt, Gtk::RESPONSE_OK), "确定");
    EXPECT_EQ(label_of(*exit_prompt, Gtk::RESPONSE_CANCEL), "取消");
    EXPECT_EQ(exit_prompt->get_title(), "退出提示");
    auto notice = MakeMessageDialog(nullptr, {"程序数据破坏", kAppTitle});
    EXPECT_EQ(label_of(*notice, Gtk::RESPONSE_OK), "确定");
    EXPECT_EQ(label_of(*notice, Gtk::RESPONSE_CANCEL), "(none)");
}

// The same rule as the game window's title bar: a release acts only on the
// button its press went down on.
TEST_F(Launcher, ReleaseOverAButtonActsOnlyAfterAPressOnIt) {
    auto w = Make(StartMode::kNormal);
    MessageBoxScript boxes(MbResult::kCancel);
    IconifyRequests requests;
    auto press_move_release = [&](int fx, int fy, int tx, int ty) {
        int sx, sy;
        At(*w, fx, fy, sx, sy);
        XMoveTo(sx, sy);
        XButton(1, true);
        At(*w, tx, ty, sx, sy);
        XMoveTo(sx, sy);
        XButton(1, false);
        ASSERT_TRUE(XMarker(*w));
    };
    press_move_release(1090, 210, 1130, 210);
    press_move_release(1130, 210, 1090, 210);
    EXPECT_TRUE(boxes.asked().empty());
    EXPECT_EQ(requests.count(*w), 0);
    // Pressed and released on it: it asks.
    press_move_release(1130, 210, 1131, 211);
    EXPECT_EQ(boxes.asked().size(), 1u);
}

TEST_F(Launcher, MinimiseButtonActsOnlyWhenHot) {
    auto w = Make(StartMode::kNormal);
    IconifyRequests requests;
    // Hovered, then clicked: the launcher asks to be minimised.
    ClickOn(*w, 1090, 210);
    EXPECT_TRUE(PumpUntil([&] { return requests.count(*w) == 1; }));
    EXPECT_EQ(LauncherPeer::button_state(*w, LauncherFace::kMinButton), 0);

    // Shown again under a pointer that has not moved since: the button is not
    // hot, and a click on it does nothing.
    w->hide();
    w->show();
    PumpUntil([&] { return w->get_mapped(); });
    XButton(1, true);
    XButton(1, false);
    ASSERT_TRUE(XMarker(*w));
    EXPECT_EQ(requests.count(*w), 1);
}

TEST_F(Launcher, TrayMenuExitClosesWithoutAsking) {
    auto w = Make(StartMode::kNormal);
    MessageBoxScript boxes;
    ASSERT_TRUE(
        PumpUntil([&] { return LauncherPeer::tray_kind(*w) != LauncherTray::Kind::kNone; }));
    ASSERT_TRUE(PressXEmbedIcon(3));
    ASSERT_TRUE(PumpUntil([&] { return MenuShown(); }));
    // Its one entry, from the keyboard the menu holds.
    XKey(XK_Down);
    XKey(XK_Return);
    PumpUntil([&] { return closed == 1; });
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(boxes.asked().empty());
}

TEST_F(Launcher, TrayDoubleClickShowsTheLauncherEvenBesideTheGame) {
    auto w = Make(StartMode::kNormal);
    ASSERT_TRUE(
        PumpUntil([&] { return LauncherPeer::tray_kind(*w) != LauncherTray::Kind::kNone; }));
    w->OpenGame({});
    EXPECT_FALSE(w->get_visible());
    ASSERT_TRUE(PressXEmbedIcon(1, GDK_2BUTTON_PRESS));
    EXPECT_TRUE(PumpUntil([&] { return w->get_mapped(); }));
    EXPECT_TRUE(w->get_visible());
    EXPECT_TRUE(LauncherPeer::game(*w)->window().get_visible());
}

TEST_F(Launcher, TrayRightClickOnlyShowsTheMenu) {
    // After a hidden start, and while the game is open, the launcher is hidden;
    // the icon's menu comes up without it.
    for (bool hidden_start : {true, false}) {
        auto w = Make(hidden_start ? StartMode::kHidden : StartMode::kNormal);
        ASSERT_TRUE(
            PumpUntil([&] { return LauncherPeer::tray_kind(*w) != LauncherTray::Kind::kNone; }));
        if (!hidden_start) w->OpenGame({});
        ASSERT_FALSE(w->get_visible());
        ASSERT_TRUE(PressXEmbedIcon(3));
        EXPECT_TRUE(PumpUntil([&] { return MenuShown(); })) << hidden_start;
        ASSERT_TRUE(XMarker(*w));
        EXPECT_FALSE(w->get_visible()) << hidden_start;
        EXPECT_EQ(LauncherPeer::portal_created(*w), !hidden_start);
        // The menu holds the keyboard; Escape closes it.
        XKey(XK_Escape);
        EXPECT_TRUE(PumpUntil([&] { return !MenuShown(); })) << hidden_start;
    }
}

TEST_F(Launcher, HiddenStartMakesNoPortalUntilTheFirstShow) {
    auto w = Make(StartMode::kHidden);
    EXPECT_FALSE(w->get_visible());
    EXPECT_FALSE(LauncherPeer::portal_created(*w));
    EXPECT_EQ(log.portals_made, 0);
    EXPECT_TRUE(KeyHeldByAClient(XK_F10));

    LauncherPeer::PressBossKey(*w);
    PumpUntil([&] { return w->get_mapped(); });
    EXPECT_TRUE(w->get_visible());
    EXPECT_TRUE(LauncherPeer::portal_created(*w));
    EXPECT_EQ(log.portals_made, 1);
    ExpectPortalPlaced(*w);

    // Shown with the launcher only once its page has loaded.
    EXPECT_FALSE(LauncherPeer::portal(*w)->widget().get_visible());
    w->hide();
    w->PortalPageLoaded();
    w->show();
    EXPECT_TRUE(LauncherPeer::portal(*w)->widget().get_visible());
    w->hide();
    EXPECT_FALSE(LauncherPeer::portal(*w)->widget().get_visible());
    EXPECT_EQ(log.portals_made, 1);
}

TEST_F(Launcher, OpenAndCloseTheGame) {
    auto w = Make(StartMode::kNormal);
    w->OpenGame({});
    EXPECT_EQ(log.games_made, 1);
    EXPECT_EQ(log.calls, std::vector<std::string>{"game maximize"});
    EXPECT_TRUE(LauncherPeer::game(*w)->window().get_visible());
    EXPECT_FALSE(w->get_visible());

    // A second open only hides the launcher.
    w->show();
    w->OpenGame({});
    EXPECT_EQ(log.games_made, 1);
    EXPECT_FALSE(w->get_visible());

    // The boss key now toggles the game window alone.
    LauncherPeer::PressBossKey(*w);
    EXPECT_FALSE(LauncherPeer::game(*w)->window().get_visible());
    EXPECT_FALSE(w->get_visible());
    LauncherPeer::PressBossKey(*w);
    EXPECT_TRUE(LauncherPeer::game(*w)->window().get_visible());

    // Posted: nothing happens until the loop runs.
    w->PostCloseGame();
    EXPECT_TRUE(LauncherPeer::game(*w));
    EXPECT_TRUE(PumpUntil([&] { return !LauncherPeer::game(*w); }));
    EXPECT_EQ(log.calls, (std::vector<std::string>{"game maximize", "game boss hidden",
                                                   "game close", "game deleted", "portal reload"}));
    EXPECT_TRUE(w->get_visible());

    // Without maximise flag the game opens as it is.
    log.calls.clear();
    w->SetGameMaximized(false);
    w->OpenGame({});
    EXPECT_TRUE(log.calls.empty());
}

TEST_F(Launcher, CloseGameWithoutAGameStillReloadsAndShows) {
    auto w = Make(StartMode::kNormal);
    w->hide();
    w->PostCloseGame();
    PumpUntil([&] { return w->get_visible(); });
    EXPECT_EQ(log.calls, std::vector<std::string>{"portal reload"});
}

TEST_F(Launcher, PassImTextOnlyWithTextAndAGame) {
    auto w = Make(StartMode::kNormal);
    w->PassImText({});                // no game, no text
    w->PassImText("a|b|c|d|e|f|g|");  // no game
    WaitForPosted();
    EXPECT_TRUE(log.calls.empty());
    w->OpenGame({});
    w->PassImText({});  // no text
    WaitForPosted();
    w->PassImText("a|b|c|d|e|f|g|");
    w->PassImText("changed after posting");
    WaitForPosted();
    // The text is read when the message is handled, as the message carries none.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"game maximize", "service changed after posting",
                                                   "service changed after posting"}));
}

TEST_F(Launcher, BossKeyFromTheKeyboardTogglesTheLauncher) {
    auto w = Make(StartMode::kNormal);
    ASSERT_TRUE(KeyHeldByAClient(XK_F10));
    XKey(XK_F10);
    ASSERT_TRUE(PumpUntil([&] { return !w->get_visible(); }));
    XKey(XK_F10);
    ASSERT_TRUE(PumpUntil([&] { return w->get_visible(); }));
    // With Num Lock on as well.
    XKey(XK_Num_Lock);
    XKey(XK_F10);
    EXPECT_TRUE(PumpUntil([&] { return !w->get_visible(); }));
    XKey(XK_Num_Lock);
    // Another key does nothing.
    XKey(XK_F11);
    ASSERT_TRUE(XMarker(*w));
    EXPECT_FALSE(w->get_visible());
}

// The notification icon stays off the start-up path: it comes once the
// portal's page is up, or by itself when the page does not come.
TEST_F(Launcher, TheIconFollowsThePortalsPage) {
    log.portal_page_shows = false;
    for (const bool page_comes : {true, false}) {
        SCOPED_TRACE(page_comes ? "the page comes" : "the page never comes");
        auto w = Make(StartMode::kNormal);
        ASSERT_NE(LauncherPeer::portal(*w), nullptr);
        ASSERT_TRUE(XMarker(*w));
        EXPECT_EQ(LauncherPeer::tray_kind(*w), LauncherTray::Kind::kNone);
        if (page_comes) w->PortalPageShown();
        EXPECT_TRUE(
            PumpUntil([&] { return LauncherPeer::tray_kind(*w) != LauncherTray::Kind::kNone; }));
    }
}

// No session bus, nothing owns the tray selection: the XEmbed icon is made
// but no tray shows it, and nothing would bring a hidden launcher back. The
// key minimises instead; a bare X server has no manager to do it, so the
// launcher stays, and the player hears why once.
TEST_F(Launcher, WithNoWayBackTheBossKeyMinimisesAndSaysOnceWhenThatFails) {
    FocusOnlyGrab focus_only;
    MessageBoxScript boxes(MbResult::kOk);
    auto w = Make(StartMode::kNormal);
    ASSERT_TRUE(
        PumpUntil([&] { return LauncherPeer::tray_kind(*w) == LauncherTray::Kind::kXEmbed; }));
    IconifyRequests requests;
    for (int press = 1; press <= 2; ++press) {
        XKey(XK_F10);
        ASSERT_TRUE(PumpUntil([&] { return requests.count(*w) == press; })) << press;
        EXPECT_TRUE(w->get_visible());
        // The launcher gives up waiting for the desktop and keeps its window.
        ASSERT_TRUE(
            PumpUntil([&] { return LauncherPeer::boss_hidden(*w) == BossKeyHiding::Hidden::kNone; },
                      BossKeyHiding::kIconifyWaitMs + 10000));
        EXPECT_TRUE(w->get_visible());
        ASSERT_EQ(boxes.asked().size(), 1u) << press;
    }
    const std::string& text = boxes.asked()[0].text;
    EXPECT_NE(text.find("通知区域"), std::string::npos) << text;
    EXPECT_NE(text.find("全局快捷键"), std::string::npos) << text;
}

TEST_F(Launcher, ConfiguredComboAndNoKey) {
    {
        auto w = Make(StartMode::kNormal, "[qzta]\nstart=1\nhotkey=131194\nhotName=Ctrl + F11\n");
        EXPECT_EQ(w->boss_key_name(), "Ctrl + F11");
        XKey(XK_F11);
        ASSERT_TRUE(XMarker(*w));
        EXPECT_TRUE(w->get_visible());
        XKey(XK_F11, {XK_Control_L});
        EXPECT_TRUE(PumpUntil([&] { return !w->get_visible(); }));
    }
    for (const char* value : {"", "0", "abc", "255"}) {
        auto w = Make(StartMode::kNormal, std::string("[qzta]\nstart=1\nhotkey=") + value + "\n");
        // Nor the key static.ini names when it names none.
        EXPECT_FALSE(KeyHeldByAClient(XK_F10)) << value;
    }
}

}  // namespace
}  // namespace zelvane
