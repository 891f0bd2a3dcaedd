#pragma once

#include <gtkmm/window.h>
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "browser/IJSDispatch.h"

namespace zelvane::testing {

// Keeps the page commands a browser host hands over, in order.
class CommandLog : public IJSDispatch {
public:
    std::vector<std::string> calls;
    void OnShowBindBtn() override { calls.push_back("ShowBindBtn"); }
    void OnOpenGame(std::string p) override { calls.push_back("OpenGame:" + p); }
    void OnShowIM(std::string p) override { calls.push_back("ShowIM:" + p); }
    void OnApiClose() override { calls.push_back("ApiClose"); }
    void OnOpenPay(std::string p) override { calls.push_back("openPay:" + p); }
};

// Runs `script` in the page's main frame and returns its value as a string
// ("undefined", "error:..." for an exception, "<timeout>" when nothing came).
std::string EvalJs(WebKitWebView* view, const std::string& script, int timeout_ms = 5000);

// Waits until the view has finished loading a page at an address that
// contains `uri_part`.
bool WaitLoaded(WebKitWebView* view, const std::string& uri_part, int timeout_ms = 10000);

// Clicks the middle of the page's first element matching `selector` through
// XTEST, once the view is on screen in `window`. False when there is no such
// element or the view never showed.
bool XClickElement(Gtk::Window& window, WebKitWebView* view, const std::string& selector,
                   int button = 1);

}  // namespace zelvane::testing
