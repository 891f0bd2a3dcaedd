/*
 * Checks the game window's geometry helpers: the first place on a screen, the game view rectangle,
 * the title bar layout, pop-up fitting and frame hit tests. The TitleButtons fixture drives one
 * GameButtons through OnMove, OnDown, OnUp and CancelPress against a 1300-wide layout that has the
 * bind and service buttons. Button states are read as 0 normal, 1 hot and 2 pressed. The tests
 * check which release produces an action, and what a move must invalidate.
 */
#include <gtest/gtest.h>

#include "hostshare/GameFrame.h"
#include "titlebar/GameButtons.h"

#include <utility>

namespace zelvane {
namespace {

// Where the screen is wide enough, x centres the 1300-pixel width, e.g. (1920 − 1300) / 2 = 310
// and (2560 − 1300) / 2 = 630. On 1024-wide screens the window takes the full width at x 0.
TEST(GameFrame, InitialGeometryFromTheScreen) {
    struct {
        int sw, sh;
        GameGeometry g;
    } cases[] = {
        {1920, 1080, {310, 111, 1300, 820}}, {1024, 768, {0, 21, 1024, 688}},
        {1300, 820, {0, -18, 1300, 820}},    {1366, 768, {33, 21, 1300, 688}},
        {2560, 1440, {630, 291, 1300, 820}},
    };
    for (const auto& c : cases) {
        GameGeometry g = InitialGameGeometry(c.sw, c.sh);
        EXPECT_EQ(g.x, c.g.x) << c.sw << "x" << c.sh;
        EXPECT_EQ(g.y, c.g.y) << c.sw << "x" << c.sh;
        EXPECT_EQ(g.width, c.g.width) << c.sw << "x" << c.sh;
        EXPECT_EQ(g.height, c.g.height) << c.sw << "x" << c.sh;
    }
    // A 3-pixel frame on the sides and at the bottom, and 40 pixels of title bar at the top.
    EXPECT_EQ(GameViewRect(1300, 820), (SkinRect{3, 40, 1297, 817}));
}

TEST(GameFrame, TitleBarLayoutFromTheRightEdge) {
    const int W = 1300;
    // Pay and clean are 75 wide, and server and boss are 65, each with 5-pixel gaps. Minimise,
    // maximise and close are 25 × 25 with 3-pixel gaps, ending 7 pixels from the right edge.
    TitleBarLayout l = LayoutTitleBar(W, {}, false, false);
    EXPECT_EQ(l.pay, (SkinRect{W - 391, 9, W - 316, 31}));
    EXPECT_EQ(l.server, (SkinRect{W - 311, 9, W - 246, 31}));
    EXPECT_EQ(l.clean, (SkinRect{W - 241, 9, W - 166, 31}));
    EXPECT_EQ(l.boss, (SkinRect{W - 161, 9, W - 96, 31}));
    EXPECT_EQ(l.min, (SkinRect{W - 88, 7, W - 63, 32}));
    EXPECT_EQ(l.max, (SkinRect{W - 60, 7, W - 35, 32}));
    EXPECT_EQ(l.close, (SkinRect{W - 32, 7, W - 7, 32}));
    EXPECT_TRUE(l.bind.empty());
    EXPECT_TRUE(l.service.empty());

    // The caption ends five pixels left of the leftmost element.
    struct {
        bool bind, service;
        int caption_right, service_left;
    } cases[] = {{false, false, W - 396, 0},
                 {true, false, W - 537, 0},
                 {false, true, W - 476, W - 471},
                 {true, true, W - 617, W - 612}};
    for (const auto& c : cases) {
        TitleBarLayout t = LayoutTitleBar(W, {}, c.bind, c.service);
        EXPECT_EQ(t.caption, (SkinRect{0, 0, c.caption_right, 40}));
        if (c.bind) {
            EXPECT_EQ(t.bind, (SkinRect{W - 532, 9, W - 396, 31}));
        }
        if (c.service) {
            EXPECT_EQ(t.service, (SkinRect{c.service_left, 9, c.service_left + 75, 31}));
        }
    }
}

// The room runs from x 3 to w − 3 and from y 40 to h − 3. For example, the 238-wide pay pop-up in
// a 1050 window moves to 1047 − 238 = 809. A pop-up taller or wider than the room is cut to fit.
TEST(GameFrame, PopupsAreKeptWholeBelowTheTitleBarAndInsideTheFrame) {
    struct {
        const char* what;
        SkinRect place;
        int w, h;
        SkinRect want;
    } cases[] = {
        {"inside stays", {900, 40, 1138, 310}, 1300, 820, {900, 40, 1138, 310}},
        // The pay pop-up of a 1300-wide window after a drag to 1050.
        {"cut off at the right moves left", {900, 40, 1138, 310}, 1050, 820, {809, 40, 1047, 310}},
        {"below the bottom moves up", {100, 600, 400, 900}, 1300, 820, {100, 517, 400, 817}},
        {"over the title bar moves down", {100, 13, 931, 686}, 1300, 820, {100, 40, 931, 713}},
        {"left of the frame moves right", {-50, 100, 250, 300}, 1300, 820, {3, 100, 303, 300}},
        // The chat in a 1200 x 700 window: just below the title bar, cut at
        // the bottom frame rather than over the caption.
        {"taller than the room", {184, 13, 1015, 686}, 1200, 700, {184, 40, 1015, 697}},
        {"wider than the room", {10, 50, 1410, 100}, 1050, 700, {3, 50, 1047, 100}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FitPopupPlace(c.place, c.w, c.h), c.want) << c.what;
    }
}

// The left band is x below 3, the right band starts at R − 3 or nearer, and the top band is y
// below 4. Corners are narrower: (2, 2) is top left, but (2, 3), which is inside the top band,
// counts as left.
TEST(GameFrame, ResizeRegions) {
    const int R = 1300, B = 820;
    struct {
        int x, y;
        FrameHit hit;
    } cases[] = {
        {0, B - 1, FrameHit::kBottomLeft}, {0, 0, FrameHit::kTopLeft},
        {R - 1, 0, FrameHit::kTopRight},   {R - 1, B - 1, FrameHit::kBottomRight},
        {1, 400, FrameHit::kLeft},         {600, 3, FrameHit::kTop},
        {600, B - 2, FrameHit::kBottom},   {R - 2, 400, FrameHit::kRight},
        {3, 400, FrameHit::kNone},         {600, 4, FrameHit::kNone},
        {600, B - 4, FrameHit::kNone},     {R - 4, 400, FrameHit::kNone},
        {2, 2, FrameHit::kTopLeft},        {2, 3, FrameHit::kLeft},
    };
    for (const auto& c : cases) EXPECT_EQ(FrameHitTest(R, B, c.x, c.y), c.hit) << c.x << "," << c.y;
}

class TitleButtons : public ::testing::Test {
protected:
    // Fills the shared context with the layout and the flags; caption dragging is allowed unless a
    // test turns it off.
    GameButtons::Context Ctx(bool bind = false, bool cleaning = false) {
        ctx.layout = &layout;
        ctx.bind_active = bind;
        ctx.cleaning = cleaning;
        ctx.caption_drag = true;
        return ctx;
    }
    static SkinRect Mid(const SkinRect& r) { return r; }
    static int X(const SkinRect& r) { return (r.left + r.right) / 2; }
    static int Y(const SkinRect& r) { return (r.top + r.bottom) / 2; }

    // Built with bind and service, so every rectangle the tests aim at is non-empty.
    TitleBarLayout layout = LayoutTitleBar(1300, {}, true, true);
    GameButtons::Context ctx;
    GameButtons buttons;
};

// Close, minimise and maximise go hot on hover and pressed on down, and they act on a release
// inside themselves.
TEST_F(TitleButtons, ThreeStateButtonsActOnReleaseWhilePressed) {
    auto c = Ctx();
    struct {
        GameButton button;
        SkinRect rect;
        GameAction action;
    } cases[] = {{GameButton::kClose, layout.close, GameAction::kConfirmExit},
                 {GameButton::kMin, layout.min, GameAction::kMinimize},
                 {GameButton::kMax, layout.max, GameAction::kToggleMaximize}};
    for (const auto& t : cases) {
        buttons.OnMove(c, X(t.rect), Y(t.rect));
        EXPECT_EQ(buttons.state(t.button), 1);
        EXPECT_EQ(buttons.hot(), t.button);
        EXPECT_EQ(buttons.OnDown(c, X(t.rect), Y(t.rect)).action, GameAction::kNone);
        EXPECT_EQ(buttons.state(t.button), 2);
        // Moving within the button keeps it pressed.
        buttons.OnMove(c, X(t.rect) + 1, Y(t.rect));
        EXPECT_EQ(buttons.state(t.button), 2);
        EXPECT_EQ(buttons.OnUp(c, X(t.rect), Y(t.rect)).action, t.action);
        EXPECT_EQ(buttons.state(t.button), 0);
    }
}

TEST_F(TitleButtons, PressDraggedOffActsNotAndTheNextMoveResets) {
    auto c = Ctx(true);
    buttons.OnMove(c, X(layout.close), Y(layout.close));
    buttons.OnDown(c, X(layout.close), Y(layout.close));
    // Released off the button: no action, and close stays pressed.
    EXPECT_EQ(buttons.OnUp(c, 300, 20).action, GameAction::kNone);
    EXPECT_EQ(buttons.state(GameButton::kClose), 2);
    // Onto the bind button: nothing changes.
    buttons.OnMove(c, X(layout.bind), Y(layout.bind));
    EXPECT_EQ(buttons.state(GameButton::kClose), 2);
    // Only a move onto the plain caption clears the press and the hot button.
    buttons.OnMove(c, 300, 20);
    EXPECT_EQ(buttons.state(GameButton::kClose), 0);
    EXPECT_EQ(buttons.hot(), GameButton::kNone);
    // Release on a button that is only hot does nothing for close.
    buttons.OnMove(c, X(layout.close), Y(layout.close));
    EXPECT_EQ(buttons.OnUp(c, X(layout.close), Y(layout.close)).action, GameAction::kNone);
}

// Server, clean, boss and pay never show the pressed state; they act on a release while hot and
// then drop to 0. Boss shows a tooltip on hover, and the others hide it. Server asks for the same
// exit confirmation as close.
TEST_F(TitleButtons, TwoStateButtonsActOnReleaseWhileHot) {
    auto c = Ctx(true);
    struct {
        GameButton button;
        SkinRect rect;
        GameAction action;
        TooltipChange tooltip;
    } cases[] = {
        {GameButton::kServer, layout.server, GameAction::kConfirmExit, TooltipChange::kHide},
        {GameButton::kClean, layout.clean, GameAction::kCleanCache, TooltipChange::kHide},
        {GameButton::kBoss, layout.boss, GameAction::kBossKey, TooltipChange::kShow},
        {GameButton::kPay, layout.pay, GameAction::kPay, TooltipChange::kHide}};
    for (const auto& t : cases) {
        EXPECT_EQ(buttons.OnMove(c, X(t.rect), Y(t.rect)).tooltip, t.tooltip);
        EXPECT_EQ(buttons.state(t.button), 1);
        // A press changes nothing.
        buttons.OnDown(c, X(t.rect), Y(t.rect));
        EXPECT_EQ(buttons.state(t.button), 1);
        EXPECT_EQ(buttons.OnUp(c, X(t.rect), Y(t.rect)).action, t.action);
        EXPECT_EQ(buttons.state(t.button), 0);
        // Not hot: nothing.
        buttons.OnDown(c, X(t.rect), Y(t.rect));
        EXPECT_EQ(buttons.OnUp(c, X(t.rect), Y(t.rect)).action, GameAction::kNone);
    }
    // Bind and service act without a hot state.
    buttons.OnDown(c, X(layout.bind), Y(layout.bind));
    EXPECT_EQ(buttons.OnUp(c, X(layout.bind), Y(layout.bind)).action, GameAction::kBind);
    c.service_active = true;
    EXPECT_EQ(buttons.OnDown(c, X(layout.service), Y(layout.service)).action, GameAction::kService);
    // Without service data the rectangle is neither button nor caption.
    c.service_active = false;
    EXPECT_EQ(buttons.OnDown(c, X(layout.service), Y(layout.service)).action, GameAction::kNone);
}

// A caption double-click that maximises or restores the window moves the
// buttons under the pointer: the release that ends it must not act on
// whatever lies there now.
TEST_F(TitleButtons, AButtonActsOnlyOnAReleaseAfterAPressOnIt) {
    auto c = Ctx(true);
    // The bind button has no state of its own, so it is paired with kNone.
    const std::pair<GameButton, SkinRect> all[] = {
        {GameButton::kClose, layout.close}, {GameButton::kMin, layout.min},
        {GameButton::kMax, layout.max},     {GameButton::kServer, layout.server},
        {GameButton::kClean, layout.clean}, {GameButton::kBoss, layout.boss},
        {GameButton::kPay, layout.pay},     {GameButton::kNone, layout.bind}};
    for (const auto& [button, rect] : all) {
        // Pressed on the caption, released on the button while it is hot.
        buttons.OnMove(c, 100, 20);
        buttons.OnDown(c, 100, 20);
        buttons.OnMove(c, X(rect), Y(rect));
        EXPECT_EQ(buttons.OnUp(c, X(rect), Y(rect)).action, GameAction::kNone)
            << static_cast<int>(button);
        // A press on another button is no press on this one.
        const SkinRect& other = button == GameButton::kPay ? layout.server : layout.pay;
        buttons.OnMove(c, X(other), Y(other));
        buttons.OnDown(c, X(other), Y(other));
        buttons.OnMove(c, X(rect), Y(rect));
        EXPECT_EQ(buttons.OnUp(c, X(rect), Y(rect)).action, GameAction::kNone)
            << static_cast<int>(button);
        // A press on the button that a double-click then takes.
        buttons.OnMove(c, X(rect), Y(rect));
        buttons.OnDown(c, X(rect), Y(rect));
        // Cancelling the press must leave the release with nothing to act on.
        buttons.CancelPress();
        EXPECT_EQ(buttons.OnUp(c, X(rect), Y(rect)).action, GameAction::kNone)
            << static_cast<int>(button);
        // Back on the caption, so the next round starts with no hot button.
        buttons.OnMove(c, 100, 20);
    }
}

TEST_F(TitleButtons, HoverMovesHotnessAndInvalidatesAroundTheSpinner) {
    // Cleaning is on, so the spinner is running inside the clean button.
    auto c = Ctx(false, true);
    buttons.OnMove(c, X(layout.close), Y(layout.close));
    auto r = buttons.OnMove(c, X(layout.pay), Y(layout.pay));
    EXPECT_EQ(buttons.state(GameButton::kClose), 0);
    EXPECT_EQ(buttons.state(GameButton::kPay), 1);
    EXPECT_EQ(buttons.hot(), GameButton::kPay);
    const SkinRect& cl = layout.clean;
    // The spinner area (left+5..left+22, top+2..bottom-2) is never invalidated.
    for (const SkinRect& rect : r.invalidate) {
        // A point 10 pixels into the clean button lies inside the spinner area, so no invalidated
        // rectangle may contain it.
        EXPECT_FALSE(rect.Contains(cl.left + 10, cl.top + 10))
            << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom;
    }
    // Staying on a hot button asks for nothing.
    EXPECT_TRUE(buttons.OnMove(c, X(layout.pay) + 1, Y(layout.pay)).invalidate.empty());
    // The caption drag only where allowed.
    c.caption_drag = false;
    // Without caption_drag, a press on the caption gives no action.
    EXPECT_EQ(buttons.OnDown(c, 100, 20).action, GameAction::kNone);
    c.caption_drag = true;
    EXPECT_EQ(buttons.OnDown(c, 100, 20).action, GameAction::kCaptionDrag);
    // A bind rectangle that is not offered is just caption.
    c.bind_active = false;
    buttons.OnDown(c, X(layout.bind), Y(layout.bind));
    // With bind_active off, a press and release on the bind rectangle act like the caption and
    // produce no bind action.
    EXPECT_EQ(buttons.OnUp(c, X(layout.bind), Y(layout.bind)).action, GameAction::kNone);
}

}  // namespace
}  // namespace zelvane
