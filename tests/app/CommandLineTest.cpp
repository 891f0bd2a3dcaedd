/*
 * Tests how the arguments choose the start mode and how they are joined into one line of text.
 * Only a single argument equal to "-hh", after trimming blanks and tabs, starts hidden. Any other
 * case or prefix, or any further argument, gives a normal start.
 */
#include <gtest/gtest.h>

#include "app/CommandLine.h"

namespace zelvane {
namespace {

TEST(CommandLine, OnlyTheExactSwitchAloneStartsHidden) {
    struct {
        std::vector<std::string> args;
        StartMode mode;
    } cases[] = {
        {{"-hh"}, StartMode::kHidden},
        {{" \t-hh  "}, StartMode::kHidden},
        {{"-HH"}, StartMode::kNormal},
        {{"/hh"}, StartMode::kNormal},
        {{"-h"}, StartMode::kNormal},
        {{"-hhh"}, StartMode::kNormal},
        {{"-hh", "x"}, StartMode::kNormal},
        // A further argument counts even when it is empty or blank.
        {{"-hh", ""}, StartMode::kNormal},
        {{"-hh", " "}, StartMode::kNormal},
        {{"", "-hh"}, StartMode::kNormal},
        {{}, StartMode::kNormal},
        {{""}, StartMode::kNormal},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& a : c.args) shown += "[" + a + "]";
        EXPECT_EQ(StartModeFromArgs(c.args), c.mode) << shown;
    }
}

TEST(CommandLine, TextKeepsEveryArgument) {
    // Arguments are joined with single spaces. An empty argument, or one holding a space, is
    // quoted, and the blanks around an argument are dropped.
    EXPECT_EQ(CommandLineText({"-hh", ""}), "-hh \"\"");
    EXPECT_EQ(CommandLineText({"a", "b c"}), "a \"b c\"");
    EXPECT_EQ(CommandLineText({"  -hh "}), "-hh");
    EXPECT_EQ(CommandLineText({}), "");
}

}  // namespace
}  // namespace zelvane
