#pragma once

#include <functional>
#include <string>

namespace zelvane {

// Opens an address in the user's default browser. Only http and https
// addresses are opened; anything else is refused (returns false), so a page
// cannot make the client launch local files or other programs.
bool OpenInDefaultBrowser(const std::string& url);

// Tests watch what would be opened through this seam; while it is set nothing
// is launched. Pass nullptr to remove it.
void SetUriOpener(std::function<void(const std::string&)> opener);

}  // namespace zelvane
