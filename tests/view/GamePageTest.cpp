#include "GamePage.h"

#include <gtest/gtest.h>

#include <string>

namespace zelvane {
namespace {

TEST(GamePage, OnlyWebAddressesAreLoaded) {
    struct {
        const char* address;
        bool web;
    } cases[] = {
        {"http://127.0.0.1:18470/play?server=1", true},
        {"https://game.test/", true},
        {"HTTP://GAME.TEST/", true},
        {"http://game.test/?name=a b", true},
        {"file:///etc/passwd", false},
        {"FILE:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"data:text/html,<b>x</b>", false},
        {"about:blank", false},
        {"ftp://game.test/", false},
        {"httpx://game.test/", false},
        {" http://game.test/", false},
        {"//game.test/", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsWebAddress(c.address), c.web) << c.address;
}

TEST(GamePage, ServerOfAnAddressLeavesOutUserAndPath) {
    EXPECT_EQ(ServerOf("http://me:secret@game.test:8080/play?x=1#y"), "game.test:8080");
    EXPECT_EQ(ServerOf("https://game.test"), "game.test");
    EXPECT_EQ(ServerOf("http://[::1]:81/"), "[::1]:81");
    EXPECT_EQ(ServerOf("file:///etc/passwd"), "");
}

TEST(GamePage, UnreachablePageSaysWhatFailedAndOffersARetry) {
    const std::string page =
        GameErrorPage(GamePageFault::kUnreachable, "http://game.test:81/play?a=1&b=\"2\"");
    EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_NE(page.find("无法连接游戏服务器"), std::string::npos);
    EXPECT_NE(page.find("服务器：game.test:81</p>"), std::string::npos);
    EXPECT_NE(page.find("按 F9 可重新加载游戏"), std::string::npos);
    EXPECT_NE(page.find("href=\"http://game.test:81/play?a=1&amp;b=&quot;2&quot;\">重试</a>"),
              std::string::npos);
}

TEST(GamePage, RefusedAddressPageOffersNoRetry) {
    const std::string page = GameErrorPage(GamePageFault::kRefusedAddress, "file:///etc/passwd");
    EXPECT_NE(page.find("无法打开游戏"), std::string::npos);
    EXPECT_NE(page.find("地址：file:///etc/passwd"), std::string::npos);
    EXPECT_EQ(page.find("重试"), std::string::npos);
    EXPECT_EQ(page.find("F9"), std::string::npos);
}

TEST(GamePage, WhatIsInsertedIsTextOnly) {
    const std::string page = GameErrorPage(GamePageFault::kRefusedAddress,
                                           "javascript:</p><script>alert('x')</script>&amp;\"");
    EXPECT_EQ(page.find("<script>"), std::string::npos);
    EXPECT_NE(page.find("javascript:&lt;/p&gt;&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"
                        "&amp;amp;&quot;"),
              std::string::npos);
}

TEST(GamePage, ALongAddressIsShownByItsStart) {
    std::string address = "data:text/plain,";
    for (int i = 0; i < 100; ++i) address += "游";
    const std::string page = GameErrorPage(GamePageFault::kRefusedAddress, address);
    // 80 characters, none cut in two, and a mark that more followed.
    std::string shown = "data:text/plain,";
    for (int i = 0; i < 80 - 16; ++i) shown += "游";
    EXPECT_NE(page.find("地址：" + shown + "…</p>"), std::string::npos);
}

}  // namespace
}  // namespace zelvane
