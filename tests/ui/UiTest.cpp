/*
 * Helpers for UI tests that drive and watch an X11 display. They fake pointer and key input
 * through XTest, check which top-level windows are viewable, where they sit and what colour a
 * screen pixel has, and find web helper processes through /proc. Most helpers use the toolkit's
 * own X connection and sync after sending, so the server has acted before the caller looks. The
 * grab helpers open a connection of their own, so their grabs and errors belong to a separate
 * client. XMarker is a round trip through the toolkit's event loop, which
 * PressUntilTakenByAnotherClient uses to learn that a fake press has been settled.
 */
#include "UiTest.h"
#include "common/Patience.h"

// Before any X11 header, whose macros clash with the test framework's names.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

namespace zelvane::testing {
namespace {

// The toolkit's connection, so fake input and queries are ordered with the toolkit's own requests.
Display* Dpy() {
    return GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
}

// XSync returns only once the server has handled every request sent so far, so effects are in
// place before the caller checks.
void Flush() {
    XSync(Dpy(), False);
}

}  // namespace

// Writes an increasing integer property on the window and pumps until its PropertyNotify is seen;
// X delivers events in order, so every event produced before the change has reached the toolkit by
// then. Returns false on timeout.
bool XMarker(Gtk::Window& window, int timeout_ms) {
    if (!window.get_realized()) gtk_widget_realize(GTK_WIDGET(window.gobj()));
    GdkWindow* gdk_window = window.get_window()->gobj();
    // Without the property-change mask the server sends no PropertyNotify for this window and the
    // marker would never come back.
    gdk_window_set_events(gdk_window, static_cast<GdkEventMask>(gdk_window_get_events(gdk_window) |
                                                                GDK_PROPERTY_CHANGE_MASK));
    // Each call writes a larger value, so only a notify showing this call's value or a later one
    // counts; if call 1 timed out and call 2 writes 2, a late notify reading 1 is ignored.
    static long serial = 0;
    const long mine = ++serial;
    Display* dpy = Dpy();
    Atom atom = XInternAtom(dpy, "_ZELVANE_TEST_MARKER", False);
    bool seen = false;
    sigc::connection c = window.signal_property_notify_event().connect(
        [&](GdkEventProperty* event) {
            if (event->atom != gdk_x11_xatom_to_atom(atom)) return false;
            long value = 0;
            Atom type = 0;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            // Asks for one 32-bit item; Xlib hands back format-32 data as longs, hence the cast to
            // long.
            if (XGetWindowProperty(dpy, gdk_x11_window_get_xid(gdk_window), atom, 0, 1, False,
                                   XA_INTEGER, &type, &format, &count, &after, &data) == Success &&
                data) {
                if (count == 1) value = *reinterpret_cast<long*>(data);
                XFree(data);
            }
            if (value >= mine) seen = true;
            // Returning false leaves the event to any other handlers.
            return false;
        },
        false);
    XChangeProperty(dpy, gdk_x11_window_get_xid(gdk_window), atom, XA_INTEGER, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&mine), 1);
    Flush();
    const bool ok = PumpUntil([&] { return seen; }, timeout_ms);
    // Disconnected before returning, because the handler captures this frame's locals by
    // reference.
    c.disconnect();
    return ok;
}

MessageBoxScript::MessageBoxScript(MbResult answer) : m_answer(answer) {
    // Records every request; when holding, keeps the reply for a later Answer, otherwise answers
    // at once with the fixed result and stores null so Answer will refuse that box.
    SetMessageBoxResponder([this](const MessageBoxRequest& request, MbReply reply) {
        m_asked.push_back(request);
        m_replies.push_back(m_holding ? reply : nullptr);
        if (!m_holding) reply(m_answer);
    });
}

void MessageBoxScript::Answer(size_t index, MbResult answer) {
    ASSERT_LT(index, m_replies.size());
    ASSERT_TRUE(m_replies[index]) << "box " << index << " was answered already";
    // The slot is cleared before the reply runs, so a second Answer for the same box fails the
    // assertion above.
    std::exchange(m_replies[index], nullptr)(answer);
}

MessageBoxScript::~MessageBoxScript() {
    // Removes the responder so later boxes do not reach this destroyed object.
    SetMessageBoxResponder(nullptr);
}

void XMoveTo(int x, int y) {
    XTestFakeMotionEvent(Dpy(), -1, x, y, CurrentTime);
    Flush();
}

void XButton(int button, bool press) {
    XTestFakeButtonEvent(Dpy(), static_cast<unsigned>(button), press, CurrentTime);
    Flush();
}

void XClickAt(int x, int y) {
    // X delivers the motion before the press, so nothing needs to run between.
    XMoveTo(x, y);
    XButton(1, true);
    XButton(1, false);
}

// Presses the modifiers in order, taps the key, then releases the modifiers in reverse, as a held
// chord would be.
void XKey(unsigned long keysym, const std::vector<unsigned long>& modifiers) {
    Display* dpy = Dpy();
    for (unsigned long m : modifiers)
        XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, m), True, CurrentTime);
    KeyCode code = XKeysymToKeycode(dpy, keysym);
    XTestFakeKeyEvent(dpy, code, True, CurrentTime);
    XTestFakeKeyEvent(dpy, code, False, CurrentTime);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) {
        XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, *it), False, CurrentTime);
    }
    Flush();
}

// A separate connection that selects SubstructureNotify on the root, which makes it receive the
// WM_CHANGE_STATE client messages clients send to the root to ask for iconifying; the sync puts
// the selection in place before anything is asked.
IconifyRequests::IconifyRequests() : m_display(XOpenDisplay(nullptr)) {
    auto* dpy = static_cast<Display*>(m_display);
    XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
    m_changeState = XInternAtom(dpy, "WM_CHANGE_STATE", False);
    XSync(dpy, False);
}

IconifyRequests::~IconifyRequests() {
    XCloseDisplay(static_cast<Display*>(m_display));
}

// Drains queued client messages into m_seen, so the count covers every iconify request since
// construction, not just since the last call; the window must already have a GdkWindow.
int IconifyRequests::count(Gtk::Window& window) {
    auto* dpy = static_cast<Display*>(m_display);
    XSync(dpy, False);
    XEvent event;
    while (XCheckTypedEvent(dpy, ClientMessage, &event)) {
        if (event.xclient.message_type == m_changeState && event.xclient.data.l[0] == IconicState) {
            m_seen.push_back(event.xclient.window);
        }
    }
    const unsigned long id = gdk_x11_window_get_xid(window.get_window()->gobj());
    return static_cast<int>(std::count(m_seen.begin(), m_seen.end(), id));
}

// Grabs the key on the root from its own connection and keeps it until the destructor closes that
// connection; only Shift, Control and Alt turn into mask bits, other modifiers add nothing.
OtherClientGrab::OtherClientGrab(unsigned long keysym, const std::vector<unsigned long>& modifiers)
    : m_display(XOpenDisplay(nullptr)) {
    auto* dpy = static_cast<Display*>(m_display);
    unsigned mask = 0;
    for (unsigned long m : modifiers) {
        if (m == XK_Shift_L || m == XK_Shift_R) mask |= ShiftMask;
        if (m == XK_Control_L || m == XK_Control_R) mask |= ControlMask;
        if (m == XK_Alt_L || m == XK_Alt_R) mask |= Mod1Mask;
    }
    XGrabKey(dpy, XKeysymToKeycode(dpy, keysym), mask, DefaultRootWindow(dpy), False, GrabModeAsync,
             GrabModeAsync);
    XSync(dpy, False);
}

OtherClientGrab::~OtherClientGrab() {
    XCloseDisplay(static_cast<Display*>(m_display));
}

namespace {
// Set by NoteRefusal when the test grab is refused; reset before each probe.
bool g_refused = false;
int NoteRefusal(Display*, XErrorEvent* error) {
    if (error->error_code == BadAccess) g_refused = true;
    return 0;
}
}  // namespace

// Tries to grab the key with the same mask; BadAccess means another client already holds that key
// and mask, and the probe's own grab is released again either way.
bool KeyHeldByAClient(unsigned long keysym, const std::vector<unsigned long>& modifiers) {
    Display* dpy = XOpenDisplay(nullptr);
    unsigned mask = 0;
    for (unsigned long m : modifiers) {
        if (m == XK_Shift_L || m == XK_Shift_R) mask |= ShiftMask;
        if (m == XK_Control_L || m == XK_Control_R) mask |= ControlMask;
        if (m == XK_Alt_L || m == XK_Alt_R) mask |= Mod1Mask;
    }
    // The refusal comes as an error: it is caught on this connection alone,
    // with the toolkit's handler back in place after.
    g_refused = false;
    XSync(dpy, False);
    auto* before = XSetErrorHandler(NoteRefusal);
    const KeyCode code = XKeysymToKeycode(dpy, keysym);
    XGrabKey(dpy, code, mask, DefaultRootWindow(dpy), False, GrabModeAsync, GrabModeAsync);
    // This sync makes the refusal arrive while NoteRefusal is installed.
    XSync(dpy, False);
    const bool held = g_refused;
    XUngrabKey(dpy, code, mask, DefaultRootWindow(dpy));
    XSync(dpy, False);
    XSetErrorHandler(before);
    XCloseDisplay(dpy);
    return held;
}

// Looks only at direct children of the root, returning true for the first viewable one whose WM
// name equals the title.
bool VisibleWindowNamed(const std::string& title) {
    // Windows of other programs may go away while they are looked at.
    GdkDisplay* display = gdk_display_get_default();
    gdk_x11_display_error_trap_push(display);
    Display* dpy = Dpy();
    Window root = DefaultRootWindow(dpy), parent = 0, *children = nullptr;
    unsigned count = 0;
    bool found = false;
    if (!XQueryTree(dpy, root, &root, &parent, &children, &count)) {
        gdk_x11_display_error_trap_pop_ignored(display);
        return false;
    }
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attrs;
        if (!XGetWindowAttributes(dpy, children[i], &attrs) || attrs.map_state != IsViewable)
            continue;
        char* name = nullptr;
        if (XFetchName(dpy, children[i], &name) && name) {
            found = title == name;
            XFree(name);
        }
    }
    if (children) XFree(children);
    gdk_x11_display_error_trap_pop_ignored(display);
    return found;
}

// Before each press runs the caller's check, then presses the key; returns true at the first press
// that does not reach the probe, and false at the deadline or if a marker times out.
bool PressUntilTakenByAnotherClient(unsigned long keysym, const std::function<void()>& before_each,
                                    int timeout_ms) {
    // Without a window manager the keyboard follows the pointer: a press that
    // no grab takes lands in this window under it.
    Gtk::Window probe;
    probe.set_decorated(false);
    probe.set_default_size(200, 200);
    probe.move(0, 0);
    int reached = 0;
    probe.signal_key_press_event().connect([&](GdkEventKey*) {
        ++reached;
        return true;
    });
    probe.show();
    PumpUntil([&] { return probe.get_mapped(); });
    // Puts the pointer inside the probe, which covers 0..200 on both axes, so an ungrabbed press
    // goes to it.
    XMoveTo(100, 100);
    const auto deadline =
        std::chrono::steady_clock::now() + Patient(std::chrono::milliseconds(timeout_ms));
    while (std::chrono::steady_clock::now() < deadline) {
        before_each();
        const int before = reached;
        XKey(keysym);
        // Once the marker is back, the press either reached the probe or
        // another client's grab took it.
        if (!XMarker(probe)) return false;
        if (reached == before) return true;
    }
    return false;
}

void WindowOrigin(Gtk::Window& window, int& x, int& y) {
    x = y = 0;
    if (window.get_window()) window.get_window()->get_origin(x, y);
}

uint32_t ScreenPixel(int x, int y) {
    Display* dpy = Dpy();
    XImage* image = XGetImage(dpy, DefaultRootWindow(dpy), x, y, 1, 1, AllPlanes, ZPixmap);
    // Masked pixels never exceed 0xFFFFFF, so this value cannot be mistaken for a real colour.
    if (!image) return 0xFFFFFFFF;
    uint32_t pixel = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
}

// Position on the root and size of a viewable window; errors are trapped so a window that vanished
// yields nullopt rather than an X error.
std::optional<ScreenRect> XRect(unsigned long xid) {
    GdkDisplay* display = gdk_display_get_default();
    Display* dpy = GDK_DISPLAY_XDISPLAY(display);
    gdk_x11_display_error_trap_push(display);
    std::optional<ScreenRect> rect;
    XWindowAttributes attrs;
    Window child = 0;
    int x = 0, y = 0;
    if (XGetWindowAttributes(dpy, xid, &attrs) && attrs.map_state == IsViewable &&
        XTranslateCoordinates(dpy, xid, attrs.root, 0, 0, &x, &y, &child)) {
        rect = ScreenRect{x, y, attrs.width, attrs.height};
    }
    gdk_x11_display_error_trap_pop_ignored(display);
    return rect;
}

std::optional<ScreenRect> XRect(Gtk::Widget& widget) {
    if (!widget.get_realized() || !widget.get_window()) return std::nullopt;
    return XRect(gdk_x11_window_get_xid(widget.get_window()->gobj()));
}

// The kernel truncates the command name to 15 characters, which is why the prefix is cut short;
// zombies are skipped, and entries without a readable stat are passed over.
std::vector<int> WebProcessesOf(int parent) {
    std::vector<int> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // "pid (comm) state ppid ...": the name may hold blanks, the last ')' ends it.
        const size_t open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        const std::string comm = line.substr(open + 1, close - open - 1);
        std::istringstream rest(line.substr(close + 1));
        char state = 0;
        int ppid = 0;
        // After the closing parenthesis the fields run state, then parent id.
        rest >> state >> ppid;
        if (ppid == parent && state != 'Z' && comm.rfind("WebKitWebProces", 0) == 0) {
            found.push_back(std::atoi(entry.path().filename().c_str()));
        }
    }
    return found;
}

}  // namespace zelvane::testing
