/*
 * Runs two title-bar animations, a cleaning spinner and a bind animation, on main-loop timeouts,
 * repainting through the hooks' invalidate with the rects the hooks give. Each timeout repeats
 * while its Step returns true. Stop, also run by the destructor, sets a flag that Spin, StartBind
 * and BindStep check and disconnects both timers.
 */
#include "game/TitleBarAnimations.h"

#include <glibmm/main.h>

namespace zelvane {
namespace {

// How often a bind animation that waits for the window to be shown looks.
constexpr int kBindVisibleCheckMs = 50;

}  // namespace

TitleBarAnimations::TitleBarAnimations(Hooks hooks) : m_hooks(std::move(hooks)) {}

TitleBarAnimations::~TitleBarAnimations() {
    Stop();
}

void TitleBarAnimations::Stop() {
    m_stopped = true;
    m_spinnerTimer.disconnect();
    m_bindTimer.disconnect();
}

void TitleBarAnimations::Spin() {
    // Calling Spin while the spinner runs does nothing, so only one timeout drives it.
    if (m_stopped || m_spinner.running()) return;
    m_spinner.Start();
    m_spinnerTimer = Glib::signal_timeout().connect(
        sigc::mem_fun(*this, &TitleBarAnimations::SpinnerStep), CleanSpinner::kFrameMs);
}

bool TitleBarAnimations::SpinnerStep() {
    // While the spinner steps, only its own place is repainted; on its last step the whole clean
    // rect is, and false ends the timeout.
    if (m_spinner.Step(m_hooks.cleaning())) {
        m_hooks.invalidate(CleanSpinner::Place(m_hooks.clean_rect()));
        return true;
    }
    m_hooks.invalidate(m_hooks.clean_rect());
    return false;
}

void TitleBarAnimations::StartBindSoon() {
    m_bindTimer = Glib::signal_timeout().connect(
        [this] {
            StartBind();
            return false;
        },
        BindAnimation::kStepMs);
}

void TitleBarAnimations::StartBind() {
    if (m_stopped || !m_hooks.bind_shown()) return;
    if (!m_hooks.window_visible()) {
        // Waits for the window to be shown without holding anything up.
        m_bindTimer = Glib::signal_timeout().connect(
            [this] {
                StartBind();
                return false;
            },
            kBindVisibleCheckMs);
        return;
    }
    m_bind.Start();
    // The first frame is drawn at once, not a kStepMs later.
    BindStep();
    m_bindTimer =
        Glib::signal_timeout().connect([this] { return BindStep(); }, BindAnimation::kStepMs);
}

bool TitleBarAnimations::BindStep() {
    if (m_stopped) return false;
    // When Step reports the end, bind_ended runs and false removes the timeout.
    if (!m_bind.Step(m_hooks.bound())) {
        m_hooks.bind_ended();
        return false;
    }
    m_hooks.invalidate(m_hooks.bind_rect());
    return true;
}

}  // namespace zelvane
