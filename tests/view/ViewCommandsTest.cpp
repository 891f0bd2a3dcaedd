#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewwire/ViewCommands.h"
#include "viewwire/ViewWire.h"

namespace zelvane {
namespace {

struct HandleCase {
    const char* text;
    std::optional<unsigned long> handle;
};

class ParseViewHandleTest : public ::testing::TestWithParam<HandleCase> {};

TEST_P(ParseViewHandleTest, ReadsTheIdBeforeTheFirstComma) {
    EXPECT_EQ(ParseViewHandle(GetParam().text), GetParam().handle) << '"' << GetParam().text << '"';
}

constexpr std::nullopt_t kNone = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Reports, ParseViewHandleTest,
    ::testing::Values(
        // What the host sends, with and without the prefix, in either case.
        HandleCase{"3a00007,trobelix", 0x3a00007}, HandleCase{"0x3a00007,trobelix", 0x3a00007},
        HandleCase{"0X3A00007,trobelix", 0x3a00007}, HandleCase{"3a00007,", 0x3a00007},
        // The first comma splits; the rest is never looked at.
        HandleCase{"3a,b,c", 0x3a}, HandleCase{"3a,,", 0x3a},
        // Parsing stops at the first character that is not a hex digit.
        HandleCase{"3a0g07,rest", 0x3a0}, HandleCase{"3a 07,rest", 0x3a},
        HandleCase{"0000003a,rest", 0x3a}, HandleCase{"0x0x3a,rest", kNone},
        HandleCase{" 3a,rest", kNone}, HandleCase{"x3a,rest", kNone}, HandleCase{"-3a,rest", kNone},
        // No comma, nothing before it, or no digits: no handle.
        HandleCase{"3a00007", kNone}, HandleCase{"", kNone}, HandleCase{",trobelix", kNone},
        HandleCase{"0x,rest", kNone}, HandleCase{"0,rest", kNone},
        // An X id has 32 bits; longer numbers name no window and never wrap.
        HandleCase{"ffffffff,x", 0xffffffff}, HandleCase{"100000000,x", kNone},
        HandleCase{"100000000000000003a,x", kNone}));

struct WindowArgCase {
    const char* arg;
    std::optional<unsigned long> xid;
};

class ParseWindowArgTest : public ::testing::TestWithParam<WindowArgCase> {};

TEST_P(ParseWindowArgTest, TakesOnlyTheFormTheClientWrites) {
    EXPECT_EQ(ParseWindowArg(GetParam().arg), GetParam().xid) << '"' << GetParam().arg << '"';
}

INSTANTIATE_TEST_SUITE_P(
    HostArguments, ParseWindowArgTest,
    ::testing::Values(WindowArgCase{"0x3a00007", 0x3a00007}, WindowArgCase{"0x1", 1},
                      WindowArgCase{"0x00000001", 1}, WindowArgCase{"0xffffffff", 0xffffffff},
                      WindowArgCase{"", kNone}, WindowArgCase{"0x", kNone},
                      WindowArgCase{"3a00007", kNone}, WindowArgCase{"0X3a00007", kNone},
                      WindowArgCase{"0x3a00007 ", kNone}, WindowArgCase{"0x3a0,07", kNone},
                      WindowArgCase{"0x0", kNone}, WindowArgCase{"0x123456789", kNone},
                      WindowArgCase{"http://game", kNone}));

TEST(FormatWindowArg, LowercaseHexWithoutLeadingZerosThatTheHostReadsBack) {
    EXPECT_EQ(FormatWindowArg(0x3A00007), "0x3a00007");
    EXPECT_EQ(FormatWindowArg(0xABCDEF), "0xabcdef");
    EXPECT_EQ(FormatWindowArg(0x1), "0x1");
    for (unsigned long xid : {0x1ul, 0x3a00007ul, 0x400000ul, 0xfffffffful}) {
        EXPECT_EQ(ParseWindowArg(FormatWindowArg(xid)), xid);
    }
}

TEST(CookieBatches, WholeLinesUnderTheCapInOrderAndAlwaysALastOne) {
    EXPECT_EQ(CookieBatches("", 10), std::vector<std::string>{""});
    EXPECT_EQ(CookieBatches("a\nb\n", 10), std::vector<std::string>{"a\nb\n"});
    // A line is never cut; one that cannot fit alone is left out.
    EXPECT_EQ(CookieBatches("aaaa\nbbbb\ncc\n", 10),
              (std::vector<std::string>{"aaaa\nbbbb\n", "cc\n"}));
    EXPECT_EQ(CookieBatches("aaaa\n0123456789ab\ncc", 10), (std::vector<std::string>{"aaaa\ncc"}));
    // The size the portal that locked players out had, and more: every line
    // arrives, each message fits.
    std::string lines;
    for (int i = 0; i < 5000; ++i)
        lines += "127.0.0.1\tFALSE\t/\tFALSE\t0\tc" + std::to_string(i) + "\tv\n";
    ASSERT_GT(lines.size(), kMaxViewText);
    const std::vector<std::string> batches = CookieBatches(lines, kMaxViewText);
    EXPECT_GT(batches.size(), 1u);
    std::string joined;
    for (const std::string& b : batches) {
        EXPECT_LE(b.size(), kMaxViewText);
        EXPECT_FALSE(EncodeViewMessage(VIEW_CMD_COOKIES, b).empty());
        joined += b;
    }
    EXPECT_EQ(joined, lines);
}

}  // namespace
}  // namespace zelvane
