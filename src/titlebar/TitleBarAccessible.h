#pragma once

#include <functional>
#include <vector>

#include "accessible/SkinAccessible.h"
#include "hostshare/GameFrame.h"
#include "titlebar/GameButtons.h"

namespace zelvane {

// What the title bar's buttons are for a screen reader: their texts, where
// they are drawn, and what a click on each does.
struct TitleBarAccess {
    std::function<const TitleBarLayout&()> layout;
    // The bind button is offered and drawn.
    std::function<bool()> bind_offered;
    // Customer service has something for the player.
    std::function<bool()> service_present;
    std::function<bool()> maximized;
    // Runs a button's action, as a mouse click on it does.
    std::function<void(GameAction)> run;
};

std::vector<SkinAccessibleItem> TitleBarAccessibleItems(TitleBarAccess access);

}  // namespace zelvane
