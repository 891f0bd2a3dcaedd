/*
 * Places the customer-service button a fixed distance from the window's right edge, trims the
 * caption's drag area to it, and starts its blinking.
 */
#include "titlebar/ServiceButton.h"

namespace zelvane {

SkinRect ServiceButtonRect(int width, bool beside_bind) {
    // In a window 1024 wide the button starts at 412 beside the bind button and at 553 without it,
    // spanning 75 pixels.
    const int left = beside_bind ? width - 612 : width - 471;
    return {left, 9, left + 75, 31};
}

void PlaceServiceButton(TitleBarLayout& layout, int width, bool beside_bind) {
    layout.service = ServiceButtonRect(width, beside_bind);
    layout.caption.right = layout.service.left - 5;
}

void ServiceBlink::Start() {
    if (m_running) return;
    m_running = true;
    m_lit = true;
}

}  // namespace zelvane
