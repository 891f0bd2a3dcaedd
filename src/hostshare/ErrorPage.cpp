/*
 * Builds one HTML page as a string: a fixed head holding all the style, then the title (in both
 * <title> and <h1>), the message, an optional detail line, an optional hint and an optional retry
 * link. Every caller-supplied text goes through HtmlEscape first, so no text can add markup or
 * leave an attribute.
 */
#include "hostshare/ErrorPage.h"

#include <string_view>

namespace zelvane {

// Replaces five characters, both quote kinds among them, so the result can stand in text or in a
// single- or double-quoted attribute. Every other byte, UTF-8 sequences included, is copied as it
// is. "a<b & 'c'" becomes "a&lt;b &amp; &#39;c&#39;". The reserve is only a lower bound, since
// each escape grows the string.
std::string HtmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

namespace {

// The launcher's night blue with gold trim.
constexpr const char* kHead = R"HTML(<!DOCTYPE html>
<html lang="zh-CN"><head><meta charset="utf-8">
<style>
html, body { margin: 0; height: 100%; }
body {
  background: #0b1530; color: #e6ebf7;
  font: 14px/1.6 "Microsoft YaHei", "微软雅黑", "WenQuanYi Zen Hei", "Noto Sans CJK SC", sans-serif;
  display: flex; align-items: center; justify-content: center;
  -webkit-user-select: none; user-select: none;
}
main {
  min-width: 320px; max-width: 80%; padding: 28px 36px; text-align: center;
  background: #12204a; border: 1px solid #c9a14a; border-radius: 4px;
}
h1 { margin: 0 0 12px; font-size: 20px; font-weight: normal; color: #f0d58a; }
p { margin: 0 0 10px; }
p.detail { color: #c9a14a; word-break: break-all; }
p.hint { color: #8d9cc4; font-size: 13px; }
a.button {
  display: inline-block; margin-top: 12px; padding: 6px 32px; color: #0b1530;
  text-decoration: none; background: #c9a14a; border: 1px solid #f0d58a; border-radius: 3px;
}
a.button:hover { background: #f0d58a; }
</style>
)HTML";

}  // namespace

std::string ErrorPageHtml(const ErrorPageText& text) {
    std::string html = kHead;
    html += "<title>" + HtmlEscape(text.title) + "</title></head>\n<body><main>\n";
    html += "<h1>" + HtmlEscape(text.title) + "</h1>\n";
    html += "<p>" + HtmlEscape(text.message) + "</p>\n";
    // An empty detail or hint leaves out the whole paragraph, not just its text.
    if (!text.detail.empty()) html += "<p class=\"detail\">" + HtmlEscape(text.detail) + "</p>\n";
    if (!text.hint.empty()) html += "<p class=\"hint\">" + HtmlEscape(text.hint) + "</p>\n";
    // The link needs both a button text and an address that IsWebAddress accepts. The address is
    // escaped as well, so a quote in it cannot close the href.
    if (!text.button.empty() && IsWebAddress(text.retry_address)) {
        html += "<a class=\"button\" id=\"retry\" href=\"" + HtmlEscape(text.retry_address) +
                "\">" + HtmlEscape(text.button) + "</a>\n";
    }
    html += "</main></body></html>\n";
    return html;
}

}  // namespace zelvane
