#pragma once

#include "hostshare/GameFrame.h"

namespace zelvane {

// The customer-service button's place in the title bar of a window `width`
// pixels wide: 75 x 22 at W - 612 beside the bind button, at W - 471 without
// it.
SkinRect ServiceButtonRect(int width, bool beside_bind);

// Puts the button into `layout`; the caption's drag area ends five pixels left
// of it.
void PlaceServiceButton(TitleBarLayout& layout, int width, bool beside_bind);

// The button's blinking: on and off every 600 ms while a message waits.
class ServiceBlink {
public:
    static constexpr int kPeriodMs = 600;

    // Starts with the button drawn; a blink already running keeps its phase.
    void Start();
    void Stop() { m_running = false; }
    bool running() const { return m_running; }
    // One period passed: the phase turns over.
    void Tick() { m_lit = !m_lit; }
    // Whether the paint draws the button now.
    bool ButtonDrawn() const { return !m_running || m_lit; }

private:
    bool m_running = false;
    bool m_lit = false;
};

}  // namespace zelvane
