/*
 * Tests ErrorPageHtml, which builds an error page from a title, message, hint, button label and
 * retry address. Every inserted field comes out HTML-escaped, the retry link appears only for a
 * web address with a label, and an empty hint leaves no hint element.
 */
#include "hostshare/ErrorPage.h"

#include <gtest/gtest.h>

namespace zelvane {
namespace {

// Escaping covers <, >, &, double quotes as &quot; and single quotes as &#39;, in the title
// element and the href attribute alike.
TEST(ErrorPage, EverythingInsertedIsPlainText) {
    const std::string html =
        ErrorPageHtml({.title = "<b>标题</b>",
                       .message = "a & b <script>alert(1)</script>",
                       .hint = "\"按 F9\" 'x'",
                       .button = "重试<",
                       .retry_address = "http://h/?a=\"><script>x</script>&b"});
    EXPECT_EQ(html.find("<b>"), std::string::npos);
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_NE(html.find("<title>&lt;b&gt;标题&lt;/b&gt;</title>"), std::string::npos);
    EXPECT_NE(html.find("a &amp; b &lt;script&gt;"), std::string::npos);
    EXPECT_NE(html.find("&quot;按 F9&quot; &#39;x&#39;"), std::string::npos);
    EXPECT_NE(
        html.find(
            "href=\"http://h/?a=&quot;&gt;&lt;script&gt;x&lt;/script&gt;&amp;b\">重试&lt;</a>"),
        std::string::npos);
}

// The scheme is matched in any case, but anything before it, even a space, hides the button, as
// does an empty label.
TEST(ErrorPage, TheRetryButtonOnlyLoadsWebAddresses) {
    struct {
        const char* button;
        const char* address;
        bool shown;
    } cases[] = {
        {"重试", "http://127.0.0.1:1/game/s/qzta/?uid=1", true},
        {"重试", "HTTPS://portal.test/", true},
        {"重试", "javascript:alert(1)", false},
        {"重试", " http://portal.test/", false},
        {"重试", "file:///etc/passwd", false},
        {"重试", "", false},
        {"", "http://portal.test/", false},
    };
    for (const auto& c : cases) {
        const std::string html = ErrorPageHtml(
            {.title = "t", .message = "m", .button = c.button, .retry_address = c.address});
        EXPECT_EQ(html.find("id=\"retry\"") != std::string::npos, c.shown) << c.address;
    }
}

// With no hint the element is absent, not merely empty.
TEST(ErrorPage, AnEmptyHintIsLeftOut) {
    EXPECT_EQ(ErrorPageHtml({.title = "t", .message = "m"}).find("class=\"hint\""),
              std::string::npos);
    EXPECT_NE(ErrorPageHtml({.title = "t", .message = "m", .hint = "h"}).find("class=\"hint\">h<"),
              std::string::npos);
}

}  // namespace
}  // namespace zelvane
