#pragma once

#include <gtkmm/window.h>
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "browser/WebEngine.h"
#include "seam/PageCommand.h"

namespace zelvane::testing {

// Keeps the page commands a browser host hands over, in order, each as
// "name:parameter".
struct CommandLog {
    std::vector<std::string> calls;
    PageCommandHandler handler() {
        return [this](const PageCommand& command) {
            calls.push_back(std::string(PageCommandName(command.kind)) + ":" + command.parameter);
        };
    }
};

// The test program's web engine, as the application would own one: made at
// the first call, kept until the program ends.
WebEngine& TestWebEngine();

// A portal-dialog maker for the launcher: the real dialog, made by the test
// program's engine as the application's engine makes it.
inline auto RealPortals() {
    return [](IPortalHost& launcher) { return TestWebEngine().MakePortal(launcher); };
}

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
