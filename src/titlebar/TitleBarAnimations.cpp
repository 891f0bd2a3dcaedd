/*
 * Runs the clear-cache spinner and the bind animation on main-loop timeouts, queuing redraws of
 * their rects on the window at each step. Hooks tell the animations whether cleaning goes on,
 * whether the bind button is shown and whether the account is bound, and let them report that the
 * bind animation ended. m_stopped makes every later timer callback do nothing, and the destructor
 * stops both timers so none fires after the object is gone.
 */
#include "titlebar/TitleBarAnimations.h"

#include <glibmm/main.h>

namespace zelvane {
namespace {

// How often a bind animation that waits for the window to be shown looks.
constexpr int kBindVisibleCheckMs = 50;

}  // namespace

TitleBarAnimations::TitleBarAnimations(Gtk::Widget& window, const TitleBarLayout& layout,
                                       Hooks hooks)
    : m_window(window), m_layout(layout), m_hooks(std::move(hooks)) {}

void TitleBarAnimations::Invalidate(const SkinRect& r) {
    if (!r.empty()) m_window.queue_draw_area(r.left, r.top, r.width(), r.height());
}

TitleBarAnimations::~TitleBarAnimations() {
    Stop();
}

void TitleBarAnimations::Stop() {
    m_stopped = true;
    m_spinnerTimer.disconnect();
    m_bindTimer.disconnect();
}

void TitleBarAnimations::Bound() {
    // Acts only while the bind button is shown and no bind frame is on screen yet; disconnecting
    // drops a pending start or a visibility check before the button is taken away.
    if (m_stopped || !m_hooks.bind_shown() || m_bind.frame() >= 0) return;
    m_bindTimer.disconnect();
    m_hooks.bind_ended();
}

void TitleBarAnimations::Spin() {
    // A second pass while the spinner turns changes nothing here: Step keeps turning it for as
    // long as the cleaning hook holds.
    if (m_stopped || m_spinner.running()) return;
    m_spinner.Start();
    m_spinnerTimer = Glib::signal_timeout().connect(
        sigc::mem_fun(*this, &TitleBarAnimations::SpinnerStep), CleanSpinner::kFrameMs);
}

bool TitleBarAnimations::SpinnerStep() {
    // While turning only the spinner's 16 x 16 square is redrawn; when it stops the whole button
    // is, so its normal picture comes back. Returning false ends the timeout.
    if (m_spinner.Step(m_hooks.cleaning())) {
        Invalidate(CleanSpinner::Place(m_layout.clean));
        return true;
    }
    Invalidate(m_layout.clean);
    return false;
}

void TitleBarAnimations::StartBindSoon() {
    // A one-shot timer in the bind slot, so Stop or Bound can still cancel the start.
    m_bindTimer = Glib::signal_timeout().connect(
        [this] {
            StartBind();
            return false;
        },
        BindAnimation::kStepMs);
}

void TitleBarAnimations::StartBind() {
    if (m_stopped || !m_hooks.bind_shown()) return;
    // The window is checked again every 50 ms, each check a one-shot timer in the same slot.
    if (!m_window.get_visible()) {
        // Waits for the window to be shown without holding anything up.
        m_bindTimer = Glib::signal_timeout().connect(
            [this] {
                StartBind();
                return false;
            },
            kBindVisibleCheckMs);
        return;
    }
    // The first step runs at once, so frame 0 shows now, and the repeating timer takes the next
    // steps every 150 ms.
    m_bind.Start();
    BindStep();
    m_bindTimer =
        Glib::signal_timeout().connect([this] { return BindStep(); }, BindAnimation::kStepMs);
}

bool TitleBarAnimations::BindStep() {
    if (m_stopped) return false;
    // When the cycle ends the button is given up through the hook, and returning false removes the
    // timer.
    if (!m_bind.Step(m_hooks.bound())) {
        m_hooks.bind_ended();
        return false;
    }
    Invalidate(m_layout.bind);
    return true;
}

}  // namespace zelvane
