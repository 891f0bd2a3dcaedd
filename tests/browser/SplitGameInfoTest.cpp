#include "browser/SplitGameInfo.h"

#include <gtest/gtest.h>

namespace zelvane {
namespace {

TEST(SplitGameInfo, Table) {
    struct {
        const char* in;
        const char *address, *ignored, *server;
    } cases[] = {
        {"a|b|c", "a", "b", "c"},
        {"a|b", "a", "", "b"},
        {"a|b|c|d", "a", "b", "c|d"},
        {"a|", "a", "", ""},
        {"a", "a", "", ""},
        {"|b|c", "", "b", "c"},
        {"", "", "", ""},
        {"||", "", "", ""},
        {"http://g/?x=1|7|星辉一区", "http://g/?x=1", "7", "星辉一区"},
    };
    for (const auto& c : cases) {
        GameInfo info = SplitGameInfo(c.in);
        EXPECT_EQ(info.address, c.address) << c.in;
        EXPECT_EQ(info.ignored, c.ignored) << c.in;
        EXPECT_EQ(info.server_name, c.server) << c.in;
    }
}

// The server's name goes into the game window's title bar and its accessible
// name: valid UTF-8 of at most kMaxServerNameChars characters. The address
// is left whole: it is checked as an address where it is used.
TEST(SplitGameInfo, TheServerNameIsValidAndCut) {
    const GameInfo bad = SplitGameInfo("http://g/|1|bad\xED\xA0\x80name");
    EXPECT_EQ(bad.server_name, "bad\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDname");
    std::string name;
    for (size_t i = 0; i < kMaxServerNameChars * 1000; ++i) name += "服";
    const GameInfo huge = SplitGameInfo("http://g/|1|" + name);
    EXPECT_EQ(huge.address, "http://g/");
    EXPECT_EQ(huge.server_name, name.substr(0, kMaxServerNameChars * 3));
    EXPECT_EQ(SplitGameInfo("http://g/|" + name).server_name,
              name.substr(0, kMaxServerNameChars * 3));
}

}  // namespace
}  // namespace zelvane
