/*
 * Checks that PercentEncode keeps only ASCII letters, digits and -._~, writing every other byte as
 * % with two upper-case hex digits, one per UTF-8 byte.
 */
#include "net/UrlEncode.h"

#include <gtest/gtest.h>

namespace zelvane {
namespace {

TEST(PercentEncode, KeepsOnlyUnreservedCharacters) {
    const struct {
        // A std::string rather than a C string, so the case starting with NUL keeps all three
        // bytes.
        std::string value;
        std::string encoded;
    } cases[] = {
        {"", ""},
        {"AZaz09-._~", "AZaz09-._~"},
        {"a b", "a%20b"},
        {"&=?#/+%", "%26%3D%3F%23%2F%2B%25"},
        {"\r\nHost: x", "%0D%0AHost%3A%20x"},
        {std::string("\0\x7F\xFF", 3), "%00%7F%FF"},
        {"玩家", "%E7%8E%A9%E5%AE%B6"},
    };
    for (const auto& c : cases) EXPECT_EQ(PercentEncode(c.value), c.encoded) << c.value;
}

}  // namespace
}  // namespace zelvane
