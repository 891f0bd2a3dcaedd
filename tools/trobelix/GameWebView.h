#pragma once

#include <webkit2/webkit2.h>

namespace zelvane {

// A web view for the game page in a web context of the host's own, with data
// and cache folders apart from the client's ("zelvane/view" under the user's
// XDG data and cache folders), so the two processes never share files that
// only one of them expects to write. No context menu. The caller owns the
// floating reference.
WebKitWebView* NewGameWebView();

}  // namespace zelvane
