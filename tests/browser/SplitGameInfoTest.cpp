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

}  // namespace
}  // namespace zelvane
