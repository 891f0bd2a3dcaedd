#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <utility>
#include <vector>

#include "app/LauncherPointer.h"
#include "common/Pump.h"
#include "ui/UiTest.h"

namespace zelvane {
namespace {

using namespace zelvane::testing;
using Action = LauncherFace::Action;

// The face on a bare window of the test's own, in the screen's corner.
class LauncherPointerTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.set_decorated(false);
        window.set_default_size(face.width(), face.height());
        window.move(0, 0);
        window.show();
        ASSERT_TRUE(PumpUntil([&] { return XRect(window).has_value(); }));
    }

    // Moves the pointer to a point of the face and waits until the window
    // has seen it.
    void MoveTo(int x, int y) {
        int ox, oy;
        WindowOrigin(window, ox, oy);
        XMoveTo(ox + x, oy + y);
        ASSERT_TRUE(XMarker(window));
    }
    void Button(int button, bool press) {
        XButton(button, press);
        ASSERT_TRUE(XMarker(window));
    }
    bool HandShown() { return static_cast<bool>(window.get_window()->get_cursor()); }

    Gtk::Window window;
    LauncherFace face{nullptr};
    std::vector<Action> clicks;
    LauncherPointer pointer{window, face, [this](Action a) { clicks.push_back(a); }};
};

// The hand over a button, and the button hot; neither off the buttons.
TEST_F(LauncherPointerTest, TheHandAndTheHotFrameOnlyOverAButton) {
    MoveTo(1130, 210);
    EXPECT_TRUE(HandShown());
    EXPECT_EQ(face.state(LauncherFace::kCloseButton), 1);
    MoveTo(1090, 210);
    EXPECT_TRUE(HandShown());
    EXPECT_EQ(face.state(LauncherFace::kMinButton), 1);
    MoveTo(700, 400);
    EXPECT_FALSE(HandShown());
    EXPECT_EQ(face.state(LauncherFace::kMinButton), 0);
}

// A left click on a button reaches the owner, once; the other buttons and a
// press that left the button do not.
TEST_F(LauncherPointerTest, AButtonsClickReachesTheOwner) {
    MoveTo(1130, 210);
    Button(1, true);
    Button(1, false);
    MoveTo(1090, 210);
    Button(1, true);
    Button(1, false);
    Button(3, true);
    Button(3, false);
    Button(1, true);
    MoveTo(1130, 210);
    Button(1, false);
    EXPECT_EQ(clicks, (std::vector<Action>{Action::kClose, Action::kMinimize}));
}

// A left drag from anywhere else on the face moves the frameless window.
TEST_F(LauncherPointerTest, ADragFromTheFaceMovesTheWindow) {
    int x0, y0;
    WindowOrigin(window, x0, y0);
    MoveTo(700, 400);
    Button(1, true);
    // The window follows the pointer: the points are the screen's.
    for (const auto& [x, y] : {std::pair{740, 425}, std::pair{760, 440}}) {
        XMoveTo(x0 + x, y0 + y);
        ASSERT_TRUE(XMarker(window));
    }
    Button(1, false);
    EXPECT_TRUE(PumpUntil([&] {
        const auto at = XRect(window);
        return at && at->x == x0 + 60 && at->y == y0 + 40;
    }));
    EXPECT_TRUE(clicks.empty());
}

}  // namespace
}  // namespace zelvane
