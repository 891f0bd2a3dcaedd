#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace zelvane::testing {

// Runs `script` in the page's main frame and returns its value as a string
// ("undefined", "error:..." for an exception, "<timeout>" when nothing came).
std::string EvalJs(WebKitWebView* view, const std::string& script, int timeout_ms = 5000);

// Waits until the view has finished loading a page at an address that
// contains `uri_part`.
bool WaitLoaded(WebKitWebView* view, const std::string& uri_part, int timeout_ms = 10000);

}  // namespace zelvane::testing
