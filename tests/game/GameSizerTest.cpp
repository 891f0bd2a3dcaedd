#include "game/GameSizer.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace zelvane {

bool operator==(const GameGeometry& a, const GameGeometry& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

std::ostream& operator<<(std::ostream& out, const GameGeometry& g) {
    return out << g.width << " x " << g.height << " at (" << g.x << ", " << g.y << ")";
}

namespace {

// A monitor right of another one, with a panel on its left and at the bottom.
constexpr GameGeometry kMonitor{1920, 0, 1920, 1080};
constexpr GameGeometry kWorkArea{1984, 0, 1856, 1044};

TEST(GameSizer, MaximiseCoversTheWorkAreaAndRestoreGivesTheOldPlaceBack) {
    GameSizer sizer(kWorkArea);
    const GameGeometry before{2100, 90, 1200, 760};
    EXPECT_FALSE(sizer.IsMaximized(before.width, before.height));
    EXPECT_EQ(sizer.Maximize(before, kWorkArea), kWorkArea);
    EXPECT_TRUE(sizer.IsMaximized(kWorkArea.width, kWorkArea.height));
    // A second maximise of the maximised window keeps the place to go back to.
    EXPECT_EQ(sizer.Maximize(kWorkArea, kWorkArea), kWorkArea);
    EXPECT_EQ(sizer.Restore(kMonitor, kWorkArea), before);
}

TEST(GameSizer, RestoreWithoutAMaximiseGivesTheFirstPlaceOnTheMonitor) {
    GameSizer sizer(kWorkArea);
    // 1300 x 820, centred across and in the monitor less its taskbar.
    EXPECT_EQ(sizer.Restore(kMonitor, kWorkArea), (GameGeometry{1920 + 310, 111, 1300, 820}));
}

// Laptop screens with a 30-pixel panel at the bottom: a restore puts the
// window whole above the panel, at no less than the smallest size there,
// which is never more than the work area has room for.
TEST(GameSizer, RestorePutsTheWindowWholeIntoTheWorkArea) {
    struct {
        const char* what;
        GameGeometry monitor, workArea;
        std::optional<GameGeometry> before;
        GameGeometry want;
    } cases[] = {
        // The first place is 1280 x 640 at y 21; a manager grows it to the
        // smallest height, which would reach under the panel.
        {"1280 x 720, never maximised",
         {0, 0, 1280, 720},
         {0, 0, 1280, 690},
         std::nullopt,
         {0, 0, 1280, 690}},
        {"1366 x 768, never maximised",
         {0, 0, 1366, 768},
         {0, 0, 1366, 738},
         std::nullopt,
         {33, 21, 1300, 700}},
        {"a place left hanging over the panel",
         {0, 0, 1366, 768},
         {0, 0, 1366, 738},
         GameGeometry{100, 80, 1100, 700},
         {100, 38, 1100, 700}},
        {"a place larger than the work area",
         {0, 0, 1366, 768},
         {0, 0, 1366, 738},
         GameGeometry{-20, -10, 1400, 760},
         {0, 0, 1366, 738}},
        {"a panel on the left of the second monitor",
         kMonitor,
         kWorkArea,
         GameGeometry{1900, 100, 1200, 800},
         {1984, 100, 1200, 800}},
    };
    for (const auto& c : cases) {
        GameSizer sizer(c.workArea);
        if (c.before) sizer.Maximize(*c.before, c.workArea);
        EXPECT_EQ(sizer.Restore(c.monitor, c.workArea), c.want) << c.what;
    }
}

TEST(GameSizer, TheSmallestSizeIsNeverLargerThanTheWorkArea) {
    EXPECT_EQ(GameMinimumSize({0, 0, 1856, 1044}), (GameSize{1050, 700}));
    EXPECT_EQ(GameMinimumSize({0, 0, 1280, 690}), (GameSize{1050, 690}));
    EXPECT_EQ(GameMinimumSize({0, 0, 1024, 600}), (GameSize{1024, 600}));
    // No screen known: the window's own smallest size.
    EXPECT_EQ(GameMinimumSize({0, 0, 0, 0}), (GameSize{1050, 700}));
    EXPECT_EQ(FitIntoWorkArea({5, 6, 300, 200}, {0, 0, 0, 0}), (GameGeometry{5, 6, 300, 200}));
}

TEST(GameSizer, MaximisedIsMeasuredAgainstTheLatestWorkArea) {
    GameSizer sizer(kWorkArea);
    // The panels moved: the size that was maximised is not any more.
    const GameGeometry wider{1920, 0, 1920, 1044};
    sizer.Maximize({2000, 10, 1300, 820}, wider);
    EXPECT_TRUE(sizer.IsMaximized(1920, 1044));
    EXPECT_FALSE(sizer.IsMaximized(kWorkArea.width, kWorkArea.height));
}

// A 1920 x 1080 screen with a 36-pixel panel at the bottom and one of 64 on
// the left.
constexpr GameGeometry kPanels{64, 0, 1856, 1044};

struct DragCase {
    const char* what;
    FrameHit edge;
    int dx, dy;
    GameGeometry want;
    GameGeometry start = {100, 50, 1200, 800};
    GameGeometry bounds = {0, 0, 1920, 1080};
};

class EdgeDrag : public ::testing::TestWithParam<DragCase> {};

// A 1200 x 800 window at (100, 50): its right edge is at 1300, its bottom at 850.
constexpr GameGeometry kStart{100, 50, 1200, 800};

TEST_P(EdgeDrag, MovesOnlyTheDraggedEdgesAndKeepsTheSmallestSize) {
    GameSizer sizer(kWorkArea);
    sizer.BeginEdgeDrag(GetParam().edge, GetParam().start, 500.5, 400.5, GetParam().bounds);
    EXPECT_TRUE(sizer.Dragging());
    EXPECT_EQ(sizer.EdgeDragTo(500.5 + GetParam().dx, 400.5 + GetParam().dy), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, EdgeDrag,
    ::testing::Values(
        DragCase{"right grows", FrameHit::kRight, 60, 30, {100, 50, 1260, 800}},
        DragCase{"bottom grows", FrameHit::kBottom, 60, 30, {100, 50, 1200, 830}},
        DragCase{"left keeps the right edge", FrameHit::kLeft, -40, 30, {60, 50, 1240, 800}},
        DragCase{"top keeps the bottom edge", FrameHit::kTop, 10, -20, {100, 30, 1200, 820}},
        DragCase{"top left", FrameHit::kTopLeft, 20, 20, {120, 70, 1180, 780}},
        DragCase{"top right", FrameHit::kTopRight, 20, 20, {100, 70, 1220, 780}},
        DragCase{"bottom left", FrameHit::kBottomLeft, 20, 20, {120, 50, 1180, 820}},
        DragCase{"bottom right", FrameHit::kBottomRight, -20, -20, {100, 50, 1180, 780}},
        DragCase{"right stops at 1050", FrameHit::kRight, -500, 0, {100, 50, 1050, 800}},
        DragCase{"bottom stops at 700", FrameHit::kBottom, 0, -500, {100, 50, 1200, 700}},
        DragCase{"top left stops with the right and bottom edges in place",
                 FrameHit::kTopLeft,
                 600,
                 400,
                 {250, 150, 1050, 700}},
        // A drag past a panel stops at it, so the window manager has nothing
        // to push back on screen.
        DragCase{"bottom stops at the panel",
                 FrameHit::kBottom,
                 0,
                 400,
                 {100, 50, 1200, 994},
                 kStart,
                 kPanels},
        DragCase{"right stops at the screen edge",
                 FrameHit::kRight,
                 900,
                 0,
                 {100, 50, 1820, 800},
                 kStart,
                 kPanels},
        DragCase{"left stops at the left panel",
                 FrameHit::kLeft,
                 -300,
                 0,
                 {64, 50, 1236, 800},
                 kStart,
                 kPanels},
        DragCase{
            "top stops at the top", FrameHit::kTop, 0, -300, {100, 0, 1200, 850}, kStart, kPanels},
        DragCase{"bottom right stops at both",
                 FrameHit::kBottomRight,
                 900,
                 900,
                 {100, 50, 1820, 994},
                 kStart,
                 kPanels},
        // A window the player left hanging over the panel is not pulled in by
        // a drag, nor pushed further out.
        DragCase{"bottom past the panel goes no further",
                 FrameHit::kBottom,
                 0,
                 100,
                 {100, 300, 1200, 800},
                 {100, 300, 1200, 800},
                 kPanels},
        DragCase{"bottom past the panel can shrink",
                 FrameHit::kBottom,
                 0,
                 -50,
                 {100, 300, 1200, 750},
                 {100, 300, 1200, 800},
                 kPanels}),
    [](const auto& test) {
        std::string name = test.param.what;
        for (char& c : name) c = c == ' ' ? '_' : c;
        return name;
    });

TEST(GameSizer, AWindowSmallerThanTheSmallestSizeJumpsUpToItOnADrag) {
    // 1000 x 650 in a 1024 x 768 screen: the smallest size there is 1024 x
    // 700, no wider than the screen.
    GameSizer sizer(GameGeometry{0, 0, 1024, 768});
    sizer.BeginEdgeDrag(FrameHit::kBottomRight, {0, 21, 1000, 650}, 999, 670, {0, 0, 1024, 768});
    EXPECT_EQ(sizer.EdgeDragTo(990, 660), (GameGeometry{0, 21, 1024, 700}));
}

TEST(GameSizer, AnEndedDragMovesNothing) {
    GameSizer sizer(kWorkArea);
    EXPECT_FALSE(sizer.Dragging());
    sizer.BeginEdgeDrag(FrameHit::kRight, kStart, 0, 0, kWorkArea);
    sizer.EndEdgeDrag();
    EXPECT_FALSE(sizer.Dragging());
    EXPECT_EQ(sizer.EdgeDragTo(300, 300), kStart);
}

}  // namespace
}  // namespace zelvane
