#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/LauncherFace.h"

namespace zelvane {
namespace {

using Action = LauncherFace::Action;
constexpr int kClose = LauncherFace::kCloseButton;
constexpr int kMin = LauncherFace::kMinButton;

// Points of the face at its own size: on each button, between them, and on
// the picture away from both.
struct Point {
    int x, y;
};
constexpr Point kOnClose{1130, 210};
constexpr Point kOnMin{1090, 210};
constexpr Point kBetween{1115, 210};
constexpr Point kAway{700, 400};

// What the pointer does, step by step, as the window hands it over.
struct Step {
    enum Kind { kMove, kPress, kRelease } kind;
    Point at;
};

Action Drive(LauncherFace& face, const std::vector<Step>& steps) {
    Action last = Action::kNone;
    for (const Step& s : steps) {
        switch (s.kind) {
            case Step::kMove: face.OnMove(s.at.x, s.at.y); break;
            case Step::kPress: face.OnPress(s.at.x, s.at.y); break;
            case Step::kRelease: last = face.OnRelease(s.at.x, s.at.y); break;
        }
    }
    return last;
}

TEST(LauncherFace, HasItsPictureAndItsButtons) {
    LauncherFace face(nullptr);
    EXPECT_EQ(face.width(), 1185);
    EXPECT_EQ(face.height(), 749);
    ASSERT_TRUE(face.icon());
    EXPECT_EQ(face.buttons().HitTest(kOnClose.x, kOnClose.y), kClose);
    EXPECT_EQ(face.buttons().HitTest(kOnMin.x, kOnMin.y), kMin);
    EXPECT_EQ(face.buttons().HitTest(kBetween.x, kBetween.y), -1);
}

// Hot under the pointer, one button at a time; every button normal off them.
TEST(LauncherFace, ButtonsGoHotUnderThePointer) {
    LauncherFace face(nullptr);
    HoverButtons::Move move = face.OnMove(kOnClose.x, kOnClose.y);
    EXPECT_EQ(move.hit, kClose);
    EXPECT_TRUE(move.redraw);
    EXPECT_EQ(face.state(kClose), 1);
    EXPECT_EQ(face.state(kMin), 0);
    // Further on the same button: nothing to draw.
    EXPECT_FALSE(face.OnMove(kOnClose.x + 1, kOnClose.y).redraw);

    move = face.OnMove(kOnMin.x, kOnMin.y);
    EXPECT_EQ(move.hit, kMin);
    EXPECT_EQ(face.state(kClose), 0);
    EXPECT_EQ(face.state(kMin), 1);

    move = face.OnMove(kAway.x, kAway.y);
    EXPECT_EQ(move.hit, -1);
    EXPECT_TRUE(move.redraw);
    EXPECT_EQ(face.state(kClose), 0);
    EXPECT_EQ(face.state(kMin), 0);
}

// A button acts only on the release of a press that went down on it, with
// the pointer back on it; the minimise button only while it is hot, as the
// pointer's move onto it makes it.
TEST(LauncherFace, AButtonActsWhenPressedAndReleasedOnIt) {
    using S = Step;
    const struct {
        const char* what;
        std::vector<Step> steps;
        Action want;
    } cases[] = {
        {"close: pressed and released on it",
         {{S::kMove, kOnClose}, {S::kPress, kOnClose}, {S::kRelease, kOnClose}},
         Action::kClose},
        {"minimise: pressed and released on it",
         {{S::kMove, kOnMin}, {S::kPress, kOnMin}, {S::kRelease, kOnMin}},
         Action::kMinimize},
        {"close pressed, released on minimise",
         {{S::kMove, kOnClose}, {S::kPress, kOnClose}, {S::kMove, kOnMin}, {S::kRelease, kOnMin}},
         Action::kNone},
        {"minimise pressed, released on close",
         {{S::kMove, kOnMin}, {S::kPress, kOnMin}, {S::kMove, kOnClose}, {S::kRelease, kOnClose}},
         Action::kNone},
        {"close pressed, moved off, released off it",
         {{S::kMove, kOnClose},
          {S::kPress, kOnClose},
          {S::kMove, kBetween},
          {S::kRelease, kBetween}},
         Action::kNone},
        {"minimise pressed, moved off, released off it",
         {{S::kMove, kOnMin}, {S::kPress, kOnMin}, {S::kMove, kAway}, {S::kRelease, kAway}},
         Action::kNone},
        {"close pressed, moved off and back",
         {{S::kMove, kOnClose},
          {S::kPress, kOnClose},
          {S::kMove, kAway},
          {S::kMove, kOnClose},
          {S::kRelease, kOnClose}},
         Action::kClose},
        {"minimise pressed, moved off and back",
         {{S::kMove, kOnMin},
          {S::kPress, kOnMin},
          {S::kMove, kAway},
          {S::kMove, kOnMin},
          {S::kRelease, kOnMin}},
         Action::kMinimize},
        {"pressed on the picture, released on close",
         {{S::kPress, kAway}, {S::kMove, kOnClose}, {S::kRelease, kOnClose}},
         Action::kNone},
        {"minimise not hot: the face shown again under a pointer that has not moved",
         {{S::kPress, kOnMin}, {S::kRelease, kOnMin}},
         Action::kNone},
        {"a release counts once: a second one without a press",
         {{S::kMove, kOnClose},
          {S::kPress, kOnClose},
          {S::kRelease, kAway},
          {S::kMove, kOnClose},
          {S::kRelease, kOnClose}},
         Action::kNone},
    };
    for (const auto& c : cases) {
        LauncherFace face(nullptr);
        EXPECT_EQ(Drive(face, c.steps), c.want) << c.what;
    }
}

// The button that acted goes back to its normal frame: the window it asked
// to close or to minimise may stay, and the pointer's next move makes it hot
// again.
TEST(LauncherFace, AButtonThatActedIsNormalAgain) {
    for (const auto& [button, at] : {std::pair{kClose, kOnClose}, std::pair{kMin, kOnMin}}) {
        LauncherFace face(nullptr);
        ASSERT_NE(Drive(face, {{Step::kMove, at}, {Step::kPress, at}, {Step::kRelease, at}}),
                  Action::kNone);
        EXPECT_EQ(face.state(button), 0) << button;
        EXPECT_TRUE(face.OnMove(at.x + 1, at.y).redraw) << button;
        EXPECT_EQ(face.state(button), 1) << button;
    }
}

// Drawn smaller, the buttons are hit where they are drawn, and the hover
// states stay as they were.
TEST(LauncherFace, AtAScaleTheButtonsAreWhereTheyAreDrawn) {
    LauncherFace face(nullptr);
    face.OnMove(kOnMin.x, kOnMin.y);
    face.SetScale(0.5);
    EXPECT_EQ(face.state(kMin), 1);
    EXPECT_EQ(face.buttons().rect(kClose), (SkinRect{561, 102, 571, 112}));
    EXPECT_EQ(face.InWindow({409, 230, 1109, 660}), (SkinRect{205, 115, 555, 330}));
    // The face's own point of the close button is off the face at half its
    // size.
    EXPECT_EQ(
        Drive(face,
              {{Step::kMove, kOnClose}, {Step::kPress, kOnClose}, {Step::kRelease, kOnClose}}),
        Action::kNone);
    const Point half{kOnClose.x / 2, kOnClose.y / 2};
    EXPECT_EQ(Drive(face, {{Step::kMove, half}, {Step::kPress, half}, {Step::kRelease, half}}),
              Action::kClose);
}

}  // namespace
}  // namespace zelvane
