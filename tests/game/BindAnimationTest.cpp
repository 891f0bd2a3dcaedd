/*
 * Checks BindAnimation. Its frame is -1 until Start, and each Step(bound) then advances it. Step
 * returns false once nothing is left to show. Frames collects the frames from successive steps, so
 * the expected vectors spell out the whole sequence: nine frames with the last held for two steps,
 * then a wrap to 0. A bound flag ends the animation at the end of the current cycle.
 */
#include "titlebar/BindAnimation.h"

#include <gtest/gtest.h>

#include <vector>

namespace zelvane {
namespace {

// The frames `steps` steps show.
std::vector<int> Frames(BindAnimation& animation, int steps, bool bound = false) {
    std::vector<int> frames;
    // The loop stops at the first Step that returns false, so the result can be shorter than
    // steps.
    for (int i = 0; i < steps && animation.Step(bound); ++i) frames.push_back(animation.frame());
    return frames;
}

TEST(BindAnimation, PlaysTheNineFramesWithTheLastHeldForTwoSteps) {
    BindAnimation animation;
    EXPECT_EQ(animation.frame(), -1);
    animation.Start();
    // One cycle takes ten steps (0 to 8 plus the second 8); steps 11 and 12 begin the next cycle
    // at 0 and 1.
    EXPECT_EQ(Frames(animation, 12), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 8, 0, 1}));
}

TEST(BindAnimation, StopsAtTheEndOfTheCycleInWhichTheAccountIsBound) {
    BindAnimation animation;
    animation.Start();
    // Three steps show 0, 1 and 2, so the next step shows 3.
    Frames(animation, 3);
    // Bound during the cycle: the cycle plays to its end.
    EXPECT_EQ(Frames(animation, 20, true), (std::vector<int>{3, 4, 5, 6, 7, 8, 8}));
    EXPECT_TRUE(animation.Ended());
    EXPECT_EQ(animation.frame(), -1);
    // Nothing starts it again.
    animation.Start();
    // After the end, Start does not restart it; Step still returns false.
    EXPECT_FALSE(animation.Step(false));
    EXPECT_EQ(animation.frame(), -1);
}

TEST(BindAnimation, StartBeginsTheCycleAgain) {
    BindAnimation animation;
    animation.Start();
    Frames(animation, 5);
    animation.Start();
    // A Start in the middle of a cycle makes the next step show frame 0 again.
    EXPECT_EQ(Frames(animation, 2), (std::vector<int>{0, 1}));
}

}  // namespace
}  // namespace zelvane
