/*
 * These tests check the small helpers behind the client's view commands. ParseWindowArg must
 * accept only the hex form that FormatWindowArg writes, and the two must round-trip. CookieBatches
 * must split cookie lines into batches that keep whole lines, stay in order and fit the wire's
 * text cap.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewwire/ViewCommands.h"
#include "viewwire/ViewWire.h"

namespace zelvane {
namespace {

// Marks the cases where ParseWindowArg must give no window id at all.
constexpr std::nullopt_t kNone = std::nullopt;

struct WindowArgCase {
    const char* arg;
    std::optional<unsigned long> xid;
};

class ParseWindowArgTest : public ::testing::TestWithParam<WindowArgCase> {};

TEST_P(ParseWindowArgTest, TakesOnlyTheFormTheClientWrites) {
    EXPECT_EQ(ParseWindowArg(GetParam().arg), GetParam().xid) << '"' << GetParam().arg << '"';
}

// Leading zeros are accepted, but the "0x" prefix is required and must be lower case. Trailing
// blanks, commas, zero, nine digits and non-hex text are all refused.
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
    // Even empty input yields one batch, so at least one message is always sent.
    EXPECT_EQ(CookieBatches("", 10), std::vector<std::string>{""});
    EXPECT_EQ(CookieBatches("a\nb\n", 10), std::vector<std::string>{"a\nb\n"});
    // A line is never cut; one that cannot fit alone is left out.
    EXPECT_EQ(CookieBatches("aaaa\nbbbb\ncc\n", 10),
              (std::vector<std::string>{"aaaa\nbbbb\n", "cc\n"}));
    // The 13-byte middle line cannot fit alone and is dropped. "aaaa\n" and the unterminated "cc"
    // then share one 7-byte batch.
    EXPECT_EQ(CookieBatches("aaaa\n0123456789ab\ncc", 10), (std::vector<std::string>{"aaaa\ncc"}));
    // The size the portal that locked players out had, and more: every line
    // arrives, each message fits.
    std::string lines;
    for (int i = 0; i < 5000; ++i)
        lines += "127.0.0.1\tFALSE\t/\tFALSE\t0\tc" + std::to_string(i) + "\tv\n";
    // This guarantees that the input really has to be split.
    ASSERT_GT(lines.size(), kMaxViewText);
    const std::vector<std::string> batches = CookieBatches(lines, kMaxViewText);
    EXPECT_GT(batches.size(), 1u);
    std::string joined;
    for (const std::string& b : batches) {
        EXPECT_LE(b.size(), kMaxViewText);
        // A non-empty encoding shows that the batch is within the encoder's limit.
        EXPECT_FALSE(EncodeViewMessage(VIEW_CMD_COOKIES, b).empty());
        joined += b;
    }
    // Rejoining the batches must give back the input exactly, which proves nothing was lost or
    // reordered.
    EXPECT_EQ(joined, lines);
}

}  // namespace
}  // namespace zelvane
