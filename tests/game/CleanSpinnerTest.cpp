/*
 * Checks CleanSpinner. Start shows frame 0, and each Step(cleaning) moves through frames 1 to 7.
 * At the step after frame 7, a true flag begins a new turn at 1, so frame 0 is never shown again;
 * a false flag stops the spinner. The table rows trace this against strings of flags, and a
 * separate test checks the stopped state and where the spinner is drawn.
 */
#include "titlebar/CleanSpinner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelvane {
namespace {

// One row: a name, the flag for each step, and every frame expected, starting with the one Start
// shows.
struct SpinCase {
    const char* what;
    // The pass's flag at each step; the spinner runs until it stops or the
    // steps run out.
    std::string cleaning;  // '1' running, '0' done
    std::vector<int> frames;
};

class CleanSpinnerFrames : public ::testing::TestWithParam<SpinCase> {};

TEST_P(CleanSpinnerFrames, ShowsFrameZeroOnceAndCompletesEveryTurn) {
    CleanSpinner spinner;
    EXPECT_FALSE(spinner.running());
    spinner.Start();
    std::vector<int> shown{spinner.frame()};
    // The loop ends early once Step returns false, so later flags in the string are never used.
    for (char c : GetParam().cleaning) {
        if (!spinner.Step(c == '1')) break;
        shown.push_back(spinner.frame());
    }
    EXPECT_EQ(shown, GetParam().frames);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CleanSpinnerFrames,
    ::testing::Values(
        SpinCase{"done at once", "00000000000", {0, 1, 2, 3, 4, 5, 6, 7}},
        SpinCase{
            "one more turn", "11111111111111000000", {0, 1, 2, 3, 4, 5, 6, 7, 1, 2, 3, 4, 5, 6, 7}},
        SpinCase{"done at the turn's end", "11111110000000", {0, 1, 2, 3, 4, 5, 6, 7}},
        SpinCase{"done just after the turn",
                 "11111111000000",
                 {0, 1, 2, 3, 4, 5, 6, 7, 1, 2, 3, 4, 5, 6, 7}},
        SpinCase{"still running", "1111111111", {0, 1, 2, 3, 4, 5, 6, 7, 1, 2, 3}}),
    [](const auto& test) {
        std::string name = test.param.what;
        // Test names may hold only letters, digits and underscores, so spaces and apostrophes
        // become underscores.
        for (char& c : name) c = c == ' ' || c == '\'' ? '_' : c;
        return name;
    });

TEST(CleanSpinner, StoppedSpinnerStaysStoppedAndDrawsAtTheButtonsCorner) {
    CleanSpinner spinner;
    spinner.Start();
    // Seven steps with cleaning done reach frame 7, the end of the first turn.
    for (int i = 0; i < 7; ++i) ASSERT_TRUE(spinner.Step(false));
    // Frame 7 is drawn from a 16 × 16 rectangle at x 112.
    EXPECT_EQ(spinner.Source(), (SkinRect{112, 0, 128, 16}));
    // The step after frame 7 with a false flag stops it, and the frame becomes -1.
    EXPECT_FALSE(spinner.Step(false));
    EXPECT_EQ(spinner.frame(), -1);
    // Only Start turns it again.
    EXPECT_FALSE(spinner.Step(true));
    EXPECT_FALSE(spinner.running());
    // The spinner sits 4 pixels in from the button's top left and is 16 pixels square: 100 + 4 =
    // 104, 9 + 4 = 13, 104 + 16 = 120, 13 + 16 = 29.
    EXPECT_EQ(CleanSpinner::Place({100, 9, 175, 31}), (SkinRect{104, 13, 120, 29}));
}

}  // namespace
}  // namespace zelvane
