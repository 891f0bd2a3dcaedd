/*
 * These tests check the view wire framing. EncodeViewMessage writes a fixed-size header followed
 * by the text. ViewMessageReader buffers partial input across Feed calls and appends each
 * completed message to the caller's vector. A length over kMaxViewText makes Feed fail, and every
 * later Feed fails too.
 */
#include <gtest/gtest.h>

#include "viewwire/ViewWire.h"

namespace zelvane {

// Lets gtest show a message as code:"text" in failure output.
void PrintTo(const ViewMessage& m, std::ostream* os) {
    *os << m.code << ":\"" << m.text << '"';
}

namespace {

using namespace std::string_literals;

// The messages include empty texts, multibyte UTF-8 and an embedded NUL (via the s suffix). So the
// reader must rely on the header length, not on terminators.
const std::vector<ViewMessage> kTalk = {
    {1000, "3a00007,trobelix"}, {1002, ""}, {1003, ""}, {1010, "中文, and\0 a NUL"s}};

std::string Stream() {
    std::string bytes;
    for (const ViewMessage& m : kTalk) bytes += EncodeViewMessage(m.code, m.text);
    return bytes;
}

TEST(ViewMessageReader, GivesTheSameMessagesWhereverTheStreamIsCut) {
    const std::string bytes = Stream();
    // Cutting at every offset from 0 to the full size also covers an empty first or second feed.
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
        ViewMessageReader reader;
        std::vector<ViewMessage> got;
        ASSERT_TRUE(reader.Feed(std::string_view(bytes).substr(0, cut), got));
        ASSERT_TRUE(reader.Feed(std::string_view(bytes).substr(cut), got));
        EXPECT_EQ(got, kTalk) << "cut at " << cut;
    }
    ViewMessageReader reader;
    std::vector<ViewMessage> got;
    // Feeding one byte at a time forces every header and text to be reassembled.
    for (char c : bytes) ASSERT_TRUE(reader.Feed(std::string_view(&c, 1), got));
    EXPECT_EQ(got, kTalk);
}

TEST(ViewMessageReader, AnOversizedLengthBreaksTheStreamForGood) {
    std::string at_cap = EncodeViewMessage(1000, std::string(kMaxViewText, 'a'));
    // The cap is inclusive: text of exactly kMaxViewText bytes still encodes.
    ASSERT_EQ(at_cap.size(), kViewHeaderSize + kMaxViewText);
    ViewMessageReader fine;
    std::vector<ViewMessage> got;
    // A header alone is accepted, and no message is produced until its text arrives.
    EXPECT_TRUE(fine.Feed(at_cap.substr(0, kViewHeaderSize), got));
    EXPECT_TRUE(got.empty());

    EXPECT_TRUE(EncodeViewMessage(1000, std::string(kMaxViewText + 1, 'a')).empty());
    // The code, then a length one past the cap; no text needs to follow.
    std::string over("\0\0\x03\xe8\0\x01\0\x01", kViewHeaderSize);
    ViewMessageReader reader;
    // A valid message before the bad header does not save the feed.
    EXPECT_FALSE(reader.Feed(EncodeViewMessage(1002, "") + over, got));
    // After a failure, even a well-formed message is refused.
    EXPECT_FALSE(reader.Feed(EncodeViewMessage(1002, ""), got));
}

TEST(EncodeViewMessage, CodeAndLengthAreBigEndian) {
    EXPECT_EQ(EncodeViewMessage(1002, ""), std::string("\0\0\x03\xea\0\0\0\0", 8));
    EXPECT_EQ(EncodeViewMessage(1000, "3a,x"), std::string("\0\0\x03\xe8\0\0\0\x04"
                                                           "3a,x",
                                                           12));
}

}  // namespace
}  // namespace zelvane
