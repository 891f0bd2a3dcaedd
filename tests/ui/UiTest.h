#pragma once

#include <gtkmm/window.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/Pump.h"
#include "platform/MessageBox.h"
#include "platform/Screen.h"

namespace zelvane::testing {

// A positive marker for "nothing happened" checks: changes a property of
// `window` through the same X connection that sent the input, then runs the main
// loop until the window has seen that change. X keeps the order of one client's
// requests and GDK keeps the order of events, so every input sent before the
// marker has been handled when this returns true.
bool XMarker(Gtk::Window& window, int timeout_ms = 5000);

// Answers message boxes for one test and keeps what they asked: at once with
// the set answer, or, while holding, only when the test answers.
class MessageBoxScript {
public:
    explicit MessageBoxScript(MbResult answer = MbResult::kCancel);
    ~MessageBoxScript();
    void set_answer(MbResult answer) { m_answer = answer; }
    // Boxes asked from now on stay up until Answer.
    void hold() { m_holding = true; }
    // Answers the box asked `index`-th, held until now; an answer for a box
    // that has gone changes nothing.
    void Answer(size_t index, MbResult answer);
    const std::vector<MessageBoxRequest>& asked() const { return m_asked; }

private:
    MbResult m_answer;
    bool m_holding = false;
    std::vector<MessageBoxRequest> m_asked;
    std::vector<MbReply> m_replies;
};

// Input through the XTEST extension, as a real user's.
void XMoveTo(int x, int y);
void XButton(int button, bool press);
void XClickAt(int x, int y);
// A key by X keysym with modifier keysyms held around it.
void XKey(unsigned long keysym, const std::vector<unsigned long>& modifiers = {});

// Holds one key combination on the root window from a second X client, as
// another program holding the key would, until the object goes.
class OtherClientGrab {
public:
    OtherClientGrab(unsigned long keysym, const std::vector<unsigned long>& modifiers);
    ~OtherClientGrab();
    OtherClientGrab(const OtherClientGrab&) = delete;
    OtherClientGrab& operator=(const OtherClientGrab&) = delete;

private:
    void* m_display;
};

// Asks to be minimised arrive at the root window as a window manager would
// see them; these are read on an X connection of their own.
class IconifyRequests {
public:
    IconifyRequests();
    ~IconifyRequests();
    IconifyRequests(const IconifyRequests&) = delete;
    IconifyRequests& operator=(const IconifyRequests&) = delete;

    // The asks seen so far for that window.
    int count(Gtk::Window& window);

private:
    void* m_display;
    unsigned long m_changeState;
    std::vector<unsigned long> m_seen;
};

// Whether an X client holds that key combination with a grab: another
// client's grab of it is refused.
bool KeyHeldByAClient(unsigned long keysym, const std::vector<unsigned long>& modifiers = {});

// Whether a mapped top-level window of that exact title is on the screen.
bool VisibleWindowNamed(const std::string& title);
// Presses the key through XTEST, again and again, until a press no longer
// reaches a window of this test because another client's grab took it. Runs
// `before_each` before every press. False on time-out.
bool PressUntilTakenByAnotherClient(unsigned long keysym, const std::function<void()>& before_each,
                                    int timeout_ms = 15000);

// Where the window's top-left corner is on the screen.
void WindowOrigin(Gtk::Window& window, int& x, int& y);
// Reads one screen pixel as 0xRRGGBB.
uint32_t ScreenPixel(int x, int y);

// Where an X window is on the screen and how large, as the X server has it;
// nothing when it is gone or not viewable (also when a window it lies in is
// hidden). The window may belong to another process and go at any time.
std::optional<ScreenRect> XRect(unsigned long xid);
// The same for a widget's own X window; nothing before it is realized.
std::optional<ScreenRect> XRect(Gtk::Widget& widget);

// The web engine's page processes that `parent` started, running now.
std::vector<int> WebProcessesOf(int parent);

}  // namespace zelvane::testing
