#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <string>

#include "app/BossKeyHiding.h"
#include "common/Pump.h"
#include "platform/OpenDialogs.h"
#include "ui/UiTest.h"
// After the toolkit's headers, whose names X11's macros would clash with.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace zelvane {
namespace {

using namespace zelvane::testing;
using Hidden = BossKeyHiding::Hidden;

bool Iconic(Gtk::Window& window) {
    return window.get_window() && (window.get_window()->get_state() & Gdk::WINDOW_STATE_ICONIFIED);
}

// A window manager's answer to a minimise request, played from an X
// connection of the test's own: the manager takes the window off the screen,
// and the toolkit, with no manager that says more, takes that for iconic.
void MinimiseAsAManagerDoes(Gtk::Window& window) {
    Display* dpy = XOpenDisplay(nullptr);
    XUnmapWindow(dpy, gdk_x11_window_get_xid(window.get_window()->gobj()));
    XSync(dpy, False);
    XCloseDisplay(dpy);
}

class BossKeyHidingTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.set_title("key's target");
        window.set_default_size(300, 200);
        window.show();
        // On the screen as the X server has it, for another client to take
        // it off.
        ASSERT_TRUE(PumpUntil([&] { return XRect(window).has_value(); }));
    }

    void Press(Hidden which, bool can_return) {
        hiding.Toggle(window, which, can_return, [&] { ++silenced; });
    }

    Gtk::Window window;
    int silenced = 0;
    int unminimisable = 0;
    BossKeyHiding hiding{[this] { ++unminimisable; }};
};

// Where something can bring it back, the key hides its window, silenced,
// and the next press brings that window back, however the key came to it.
TEST_F(BossKeyHidingTest, HidesWhatCanComeBackAndTheNextPressBringsItBack) {
    for (Hidden which : {Hidden::kLauncher, Hidden::kGame}) {
        SCOPED_TRACE(which == Hidden::kGame ? "the game" : "the launcher");
        silenced = 0;
        Press(which, true);
        EXPECT_FALSE(window.get_visible());
        EXPECT_EQ(hiding.hidden(), which);
        EXPECT_TRUE(hiding.withdrawn());
        EXPECT_EQ(silenced, 1);

        Press(which, true);
        EXPECT_TRUE(PumpUntil([&] { return window.get_mapped(); }));
        EXPECT_EQ(hiding.hidden(), Hidden::kNone);
        EXPECT_FALSE(hiding.withdrawn());
        // The window's own show gives the sound back.
        EXPECT_EQ(silenced, 1);
    }
}

// A box up over the window leaves with it and comes back with it; one the
// player had closed stays closed.
TEST_F(BossKeyHidingTest, TheBoxesUpGoAndComeBackWithTheWindow) {
    Gtk::Window box, closed_box;
    for (Gtk::Window* b : {&box, &closed_box}) {
        b->set_default_size(100, 50);
        TrackOpenDialog(*b);
    }
    box.show();
    Press(Hidden::kLauncher, true);
    EXPECT_FALSE(box.get_visible());
    Press(Hidden::kLauncher, true);
    EXPECT_TRUE(box.get_visible());
    EXPECT_FALSE(closed_box.get_visible());
    ForgetOpenDialog(box);
    ForgetOpenDialog(closed_box);
}

// A window out of sight for another reason (a hidden start) comes back on
// the key's press: it hid nothing.
TEST_F(BossKeyHidingTest, AWindowOutOfSightComesBack) {
    for (bool can_return : {true, false}) {
        window.hide();
        Press(Hidden::kLauncher, can_return);
        EXPECT_TRUE(PumpUntil([&] { return window.get_mapped(); })) << can_return;
        EXPECT_EQ(hiding.hidden(), Hidden::kNone);
        EXPECT_EQ(silenced, 0);
    }
}

// Where nothing could bring a hidden window back, the key asks to minimise
// it, unsilenced: a minimised window is still in the desktop's list, and
// players minimise to listen. The next press restores the window the key
// minimised.
TEST_F(BossKeyHidingTest, WithNoWayBackItMinimisesAndTheNextPressRestores) {
    IconifyRequests requests;
    Press(Hidden::kGame, false);
    EXPECT_TRUE(PumpUntil([&] { return requests.count(window) == 1; }));
    EXPECT_TRUE(window.get_visible());
    EXPECT_EQ(hiding.hidden(), Hidden::kGame);
    EXPECT_FALSE(hiding.withdrawn());
    EXPECT_EQ(silenced, 0);

    MinimiseAsAManagerDoes(window);
    ASSERT_TRUE(PumpUntil([&] { return Iconic(window); }));
    Press(Hidden::kGame, false);
    EXPECT_TRUE(PumpUntil([&] { return window.get_mapped() && !Iconic(window); }));
    EXPECT_EQ(hiding.hidden(), Hidden::kNone);
    EXPECT_EQ(requests.count(window), 1);
}

// A window the player minimised is no window the key minimised: the key
// hides it like any other.
TEST_F(BossKeyHidingTest, AWindowThePlayerMinimisedIsHidden) {
    MinimiseAsAManagerDoes(window);
    ASSERT_TRUE(PumpUntil([&] { return Iconic(window); }));
    Press(Hidden::kLauncher, true);
    EXPECT_FALSE(window.get_visible());
    EXPECT_EQ(hiding.hidden(), Hidden::kLauncher);
    EXPECT_EQ(silenced, 1);
}

// A desktop that ignores the minimise (weston, sway) leaves the window where
// it is: the key gives up waiting, says so, and its hiding is over. Where the
// desktop takes the request after all, the window comes straight back.
TEST_F(BossKeyHidingTest, WhereTheDesktopIgnoresTheMinimiseTheWindowStays) {
    IconifyRequests requests;
    Press(Hidden::kLauncher, false);
    ASSERT_TRUE(PumpUntil([&] { return requests.count(window) == 1; }));
    ASSERT_TRUE(
        PumpUntil([&] { return unminimisable == 1; }, BossKeyHiding::kIconifyWaitMs + 5000));
    EXPECT_TRUE(window.get_visible());
    EXPECT_EQ(hiding.hidden(), Hidden::kNone);
    // The next press tries again rather than take the window for minimised.
    Press(Hidden::kLauncher, false);
    EXPECT_TRUE(PumpUntil([&] { return requests.count(window) == 2; }));
    EXPECT_EQ(hiding.hidden(), Hidden::kLauncher);
}

}  // namespace
}  // namespace zelvane
