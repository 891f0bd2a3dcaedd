#pragma once

#include <string>
#include <string_view>

#include "base/WebAddress.h"

namespace zelvane {

// What a page of our own says when the page a window should show cannot be
// loaded. Every text is plain text; an empty hint is left out. Members left out
// of a designated initializer are empty.
struct ErrorPageText {
    std::string title = {};
    std::string message = {};
    // A line naming what failed (a server, an address); left out when empty.
    std::string detail = {};
    std::string hint = {};
    // The retry button: its text, and the address it loads, which is the one
    // that failed. The engine reloads a page shown in place of another as
    // about:blank, so the button is a plain link to that address. Without a
    // text, or for an address that is not http or https, there is no button.
    std::string button = {};
    std::string retry_address = {};
};

// A whole HTML document in the skin's colours, without scripts and with
// nothing to load from elsewhere.
std::string ErrorPageHtml(const ErrorPageText& text);

// `text` made safe to stand in an HTML page, in text or in a quoted attribute.
std::string HtmlEscape(std::string_view text);

}  // namespace zelvane
