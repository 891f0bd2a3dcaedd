#include "tray/NotificationText.h"

#include <gtest/gtest.h>

#include <string>

namespace zelvane {
namespace {

std::string Repeat(std::string_view piece, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// An agent's name comes from a web page: whatever it holds, the bubble shows
// it as it reads, on one line, in the direction it is written.
TEST(NotificationText, PlainTextOfWhatAPageSends) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"小美", "小美"},
        // Markup is text here; escaping is the server's business (below).
        {R"(<a href="http://evil.test/">小美</a>)", R"(<a href="http://evil.test/">小美</a>)"},
        // C0, DEL and C1 go, a zero byte with them.
        {"a\x01"
         "b\x1b[31mc\x7f"
         "d\xc2\x80\xc2\x9f"
         "e",
         "ab[31mcde"},
        {std::string("a\0b", 3), "ab"},
        // Line breaks and tabs: one space between words, none at either end.
        {"\r\n第一行\r\n\t第二行\n", "第一行 第二行"},
        {"a\xe2\x80\xa8"
         "b\xe2\x80\xa9",
         "a b"},
        // Every mark, embedding, override and isolate of the direction.
        {"gpj\xe2\x80\xae.exe", "gpj.exe"},
        {"\xd8\x9c"
         "a\xe2\x80\x8e"
         "b\xe2\x80\x8f"
         "c\xe2\x80\xaa"
         "d\xe2\x80\xab"
         "e\xe2\x80\xac"
         "f\xe2\x80\xad"
         "g\xe2\x81\xa6"
         "h\xe2\x81\xa7"
         "i\xe2\x81\xa8"
         "j\xe2\x81\xa9",
         "abcdefghij"},
        // Neighbours of those ranges stay: joiners matter to some scripts.
        {"a\xe2\x80\x8d"
         "b\xe2\x81\xa0",
         "a\xe2\x80\x8d"
         "b\xe2\x81\xa0"},
        // Broken UTF-8: a replacement character for each byte that starts
        // nothing well-formed; a surrogate or an overlong form is broken.
        {"a\xff"
         "b",
         "a\xef\xbf\xbd"
         "b"},
        {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},
        {"小\xe7\x8e", "小\xef\xbf\xbd\xef\xbf\xbd"},
        {"", ""},
        {"\n\x01\xe2\x80\xae", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PlainNotificationText(c.in, kNotificationBodyChars), c.out) << c.in;
    }
}

// Cut on a character, counting what is shown, with "…" as the last one.
TEST(NotificationText, CutToWhatABubbleShows) {
    const struct {
        std::string in;
        size_t max;
        std::string out;
    } cases[] = {
        {Repeat("x", 200), 200, Repeat("x", 200)},
        {Repeat("x", 201), 200, Repeat("x", 199) + "…"},
        {Repeat("玩", 65), 64, Repeat("玩", 63) + "…"},
        {Repeat("玩", 64), 64, Repeat("玩", 64)},
        // What is taken out takes no room.
        {Repeat("x\xe2\x80\xae\x01", 200), 200, Repeat("x", 200)},
        {Repeat("x", 200) + "\n\xe2\x80\xae", 200, Repeat("x", 200)},
        {"ab\ncd", 3, "ab…"},
        {"abc", 1, "…"},
        {"abc", 0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PlainNotificationText(c.in, c.max), c.out) << c.in << " / " << c.max;
    }
}

TEST(NotificationText, TheBodyIsEscapedOnlyForAServerThatReadsMarkup) {
    const std::string link = R"(<a href="x">A&B's</a>)";
    const std::string escaped = "&lt;a href=&quot;x&quot;&gt;A&amp;B&#39;s&lt;/a&gt;";
    NotificationText text = CleanNotificationText(link, link, true);
    EXPECT_EQ(text.summary, link);
    EXPECT_EQ(text.body, escaped);
    text = CleanNotificationText(link, link, false);
    EXPECT_EQ(text.summary, link);
    EXPECT_EQ(text.body, link);

    // Each is cut to its own length, and the body before it is escaped, so
    // that no entity is cut in two.
    text = CleanNotificationText(Repeat("s", 70), Repeat("&", 201), true);
    EXPECT_EQ(text.summary, Repeat("s", kNotificationSummaryChars - 1) + "…");
    EXPECT_EQ(text.body, Repeat("&amp;", kNotificationBodyChars - 1) + "…");
}

}  // namespace
}  // namespace zelvane
