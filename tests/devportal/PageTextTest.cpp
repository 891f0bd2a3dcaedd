/*
 * Checks the page text helpers by calling them directly, with no shared state between tests.
 * HtmlEscape and JsonString are run against one table of inputs. ParseQuery and PercentDecode are
 * checked for order, escapes and malformed input, and IsPlainHost for host strings it accepts and
 * refuses. RenderPage fills a page from PageValues and a file lookup, and it must throw for any
 * placeholder it cannot fill.
 */
#include "PageText.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace devportal {
namespace {

// One input and what each encoder must turn it into.
struct Encoding {
    std::string input;
    std::string html;
    std::string json;
};

// The two encoders are the page's only defence against what a query holds.
TEST(PageText, EncodersNeutraliseEveryDangerousCharacter) {
    const Encoding cases[] = {
        {"plain 文字", "plain 文字", "\"plain 文字\""},
        {"<b>&\"'", "&lt;b&gt;&amp;&quot;&#39;", "\"\\u003cb\\u003e\\u0026\\\"\\u0027\""},
        {"</script>", "&lt;/script&gt;", "\"\\u003c/script\\u003e\""},
        {"a\\b\nc\rd\te", "a\\b\nc\rd\te", "\"a\\\\b\\nc\\rd\\te\""},
        {std::string("x\x01y\x7f", 4), std::string("x\x01y\x7f", 4), "\"x\\u0001y\\u007f\""},
        {std::string("\0", 1), std::string("\0", 1), "\"\\u0000\""},
        // Line and paragraph separators end a script line in older engines.
        {"a\u2028b\u2029c", "a\u2028b\u2029c", "\"a\\u2028b\\u2029c\""},
        // Bytes that are not UTF-8 become U+FFFD, so no page carries them.
        {"a\xff-", "a\uFFFD-", "\"a\uFFFD-\""},
        {"\xe6\x98", "\uFFFD\uFFFD", "\"\uFFFD\uFFFD\""},
        {"\xc0\xbc", "\uFFFD\uFFFD", "\"\uFFFD\uFFFD\""},
        {"\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD", "\"\uFFFD\uFFFD\uFFFD\""},
        {"\xf0\x9f\x8c\x99", "\xf0\x9f\x8c\x99", "\"\xf0\x9f\x8c\x99\""},
    };
    for (const Encoding& c : cases) {
        // Labels any failure with the input of the row being checked.
        SCOPED_TRACE(c.input);
        EXPECT_EQ(HtmlEscape(c.input), c.html);
        EXPECT_EQ(JsonString(c.input), c.json);
    }
}

TEST(PageText, QueriesDecodeInOrder) {
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // A vector of pairs keeps repeated keys and their order, which a map would lose.
    EXPECT_EQ(ParseQuery("b=2&a=1&b=3"), (Pairs{{"b", "2"}, {"a", "1"}, {"b", "3"}}));
    // Splitting on & happens before decoding, so %26 stays inside the value. + and %20 both give a
    // space, and the three escaped bytes join into one UTF-8 character.
    EXPECT_EQ(ParseQuery("v=a%20b%26c+d&w=%E6%98%9F"), (Pairs{{"v", "a b&c d"}, {"w", "星"}}));
    // An empty segment between && gives no pair, a key without = gets an empty value, and an empty
    // key is kept.
    EXPECT_EQ(ParseQuery("flag&&x=&=y"), (Pairs{{"flag", ""}, {"x", ""}, {"", "y"}}));
    // Escapes that are cut off or not hex are kept as literal text instead of failing the whole
    // query.
    EXPECT_EQ(ParseQuery("p=100%&q=%zz&r=%4"), (Pairs{{"p", "100%"}, {"q", "%zz"}, {"r", "%4"}}));
    EXPECT_EQ(ParseQuery(""), Pairs{});
    // With false as the second argument a + stays a plus, while the escaped %2B still decodes to
    // +.
    EXPECT_EQ(PercentDecode("a+b%2B", false), "a+b+");
}

TEST(PageText, OnlyPlainHostsPass) {
    for (const char* host :
         {"127.0.0.1:8080", "localhost", "portal.example.com:80", "[::1]", "[::1]:9000", "a-b.c"}) {
        // Accepted: a name or IPv4 address with an optional port, and a bracketed IPv6 address
        // with an optional port.
        EXPECT_TRUE(IsPlainHost(host)) << host;
    }
    // Refused: an empty host or port, a second colon, a port above 65535, spaces, quotes, slashes,
    // angle brackets, an unclosed or trailing bracket, and user info.
    for (const char* host : {"", ":80", "host:", "host:80:81", "host:123456", "ho st", "h\"x",
                             "h/x", "h<x>", "[::1", "[::1]x", "[::1]:", "[x<]", "user@host"}) {
        EXPECT_FALSE(IsPlainHost(host)) << host;
    }
}

// The file lookup RenderPage is given here; only part.css exists. Its text holds a placeholder so
// the test can show that included text is not expanded.
std::optional<std::string_view> OneFile(std::string_view name) {
    if (name == "part.css") return std::string_view("body{}{{h:not-expanded}}");
    return std::nullopt;
}

TEST(PageText, RenderFillsEachPlaceholderKind) {
    PageValues values{{"name", "<a>"}, {"empty", ""}};
    // h escapes for HTML, j gives a quoted JSON string (the empty value becomes ""), and inc
    // inserts the file text as it is.
    EXPECT_EQ(
        RenderPage("<p>{{h:name}}</p><script>x={{j:name}};y={{j:empty}}</script>{{inc:part.css}}",
                   values, OneFile),
        "<p>&lt;a&gt;</p><script>x=\"\\u003ca\\u003e\";y=\"\"</script>body{}{{h:not-expanded}}");
    // A value that looks like a placeholder is text, not a second round.
    EXPECT_EQ(RenderPage("{{h:v}}", {{"v", "{{h:v}}"}}, OneFile), "{{h:v}}");
}

TEST(PageText, RenderRefusesPlaceholdersItCannotFill) {
    PageValues values{{"name", "x"}};
    // In order: an unknown name, an unknown kind, a name without a kind, a file the lookup lacks,
    // and unclosed braces.
    for (const char* page :
         {"{{h:other}}", "{{raw:name}}", "{{name}}", "{{inc:missing.css}}", "text {{h:name"}) {
        EXPECT_THROW(RenderPage(page, values, OneFile), std::logic_error) << page;
    }
}

}  // namespace
}  // namespace devportal
