#pragma once

#include <gtkmm/widget.h>
#include <sigc++/connection.h>

#include <functional>

#include "hostshare/GameFrame.h"
#include "skin/SkinRect.h"
#include "titlebar/BindAnimation.h"
#include "titlebar/CleanSpinner.h"

namespace zelvane {

// The title bar's two animations on the main loop's timers: the spinner on the
// clear-cache button while a pass runs, and the bind button's cycle, which
// waits for the window to be on screen and ends at a cycle's end once the
// account is bound.
class TitleBarAnimations {
public:
    struct Hooks {
        // A cleaning pass still runs.
        std::function<bool()> cleaning;
        // The bind button is in the title bar.
        std::function<bool()> bind_shown;
        // The account is bound: the bind cycle ends at its end.
        std::function<bool()> bound;
        // The bind animation ended: the button goes.
        std::function<void()> bind_ended;
    };

    // Draws on `window`, whose buttons are where `layout` says.
    TitleBarAnimations(Gtk::Widget& window, const TitleBarLayout& layout, Hooks hooks);
    ~TitleBarAnimations();
    TitleBarAnimations(const TitleBarAnimations&) = delete;
    TitleBarAnimations& operator=(const TitleBarAnimations&) = delete;

    // A pass started: a spinner still finishing the last pass's turn simply
    // turns on.
    void Spin();
    // The bind animation starts one step from now.
    void StartBindSoon();
    // The account is bound now: a bind animation that has not begun yet
    // ends at once, its button with it; one under way ends at its cycle's
    // end.
    void Bound();
    // Both stop for good.
    void Stop();

    const CleanSpinner& spinner() const { return m_spinner; }
    const BindAnimation& bind() const { return m_bind; }

private:
    bool SpinnerStep();
    void StartBind();
    bool BindStep();
    void Invalidate(const SkinRect& r);

    Gtk::Widget& m_window;
    const TitleBarLayout& m_layout;
    Hooks m_hooks;
    CleanSpinner m_spinner;
    sigc::connection m_spinnerTimer;
    BindAnimation m_bind;
    sigc::connection m_bindTimer;
    bool m_stopped = false;
};

}  // namespace zelvane
