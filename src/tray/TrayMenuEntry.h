#pragma once

#include <string>

namespace zelvane {

// One entry of the notification icon's menu. Ids are the menu's own command
// ids; 0 is the menu's root and never an entry.
struct TrayMenuEntry {
    int id = 0;
    std::string label;
};

}  // namespace zelvane
