#include "GamePage.h"

#include <glib.h>

namespace zelvane {
namespace {

// A refused address can be as long as the data it carries; the page shows
// its start.
constexpr size_t kShownAddressChars = 80;

// The first `count` characters of UTF-8 `text`, never cutting one in two.
std::string_view FirstChars(std::string_view text, size_t count) {
    size_t i = 0;
    for (size_t chars = 0; i < text.size() && chars < count; ++chars) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
    return text.substr(0, i);
}

struct PageText {
    const char* title;
    const char* what;
    const char* detail_label;
    bool retry;
};

PageText TextFor(GamePageFault fault) {
    switch (fault) {
        case GamePageFault::kUnreachable:
            return {"无法连接游戏服务器", "游戏服务器暂时无法访问，请检查网络连接后重试。",
                    "服务器：", true};
        case GamePageFault::kRefusedAddress:
            return {"无法打开游戏", "游戏地址不是网页地址（http 或 https），游戏窗口不会打开它。",
                    "地址：", false};
    }
    return {"", "", "", false};
}

// The skin's colours: the game window's dark blue body, its gold lines and
// its pale gold text.
constexpr const char* kStyle =
    "html,body{margin:0;height:100%;overflow:hidden;background:#0e1a3c;color:#fff4c8;"
    "font-family:'微软雅黑','Microsoft YaHei','WenQuanYi Zen Hei','Noto Sans CJK SC',"
    "sans-serif}"
    "body{display:flex;align-items:center;justify-content:center}"
    ".box{text-align:center;padding:28px 48px;background:#111e44;border:2px solid #c9a14a}"
    "h1{margin:0 0 14px;font-size:22px;color:#f0d58a}"
    "p{margin:6px 0;font-size:14px}"
    ".detail{color:#b8913e;word-break:break-all}"
    ".hint{color:#c9a14a}"
    ".retry{display:inline-block;margin-top:18px;padding:8px 44px;font-size:16px;"
    "color:#0b1530;background:#e6c674;text-decoration:none;cursor:pointer}";

}  // namespace

bool IsWebAddress(std::string_view address) {
    const std::string text(address);
    // Lower-cased, and none for anything that does not start with a scheme.
    const char* scheme = g_uri_peek_scheme(text.c_str());
    if (!scheme) return false;
    const std::string_view s(scheme);
    return s == "http" || s == "https";
}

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
            default: out += c; break;
        }
    }
    return out;
}

std::string ServerOf(std::string_view address) {
    if (!IsWebAddress(address)) return {};
    const size_t start = address.find("://");
    if (start == std::string_view::npos) return {};
    std::string_view authority = address.substr(start + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    // A user name or password in the address is nobody's business on screen.
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
        authority = authority.substr(at + 1);
    }
    return std::string(authority);
}

std::string GameErrorPage(GamePageFault fault, std::string_view address) {
    const PageText text = TextFor(fault);
    const bool unreachable = fault == GamePageFault::kUnreachable;
    const std::string detail = unreachable ? ServerOf(address) : std::string(address);
    std::string shown(FirstChars(detail, kShownAddressChars));
    if (shown.size() < detail.size()) shown += "…";
    std::string page = "<!doctype html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>";
    page += text.title;
    page += "</title><style>";
    page += kStyle;
    page += "</style></head><body><div class=\"box\"><h1>";
    page += text.title;
    page += "</h1><p>";
    page += text.what;
    page += "</p>";
    if (!shown.empty()) {
        page += "<p class=\"detail\">";
        page += text.detail_label;
        page += HtmlEscape(shown);
        page += "</p>";
    }
    if (text.retry && IsWebAddress(address)) {
        page += "<p class=\"hint\">按 F9 可重新加载游戏。</p>";
        page += "<a class=\"retry\" href=\"";
        page += HtmlEscape(address);
        page += "\">重试</a>";
    }
    page += "</div></body></html>";
    return page;
}

}  // namespace zelvane
