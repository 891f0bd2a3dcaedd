/*
 * Helpers for the window tests, all working against the real X server. They print screen
 * rectangles for failure messages, build a program folder holding a copy of the host and its
 * static.ini, and count the host's processes by their command lines in /proc. Others read a
 * window's size hints and the screen's pixels, compare the max button's skin picture with what is
 * on screen, and drive the pointer, waiting on XMarker after each step so the window has handled
 * one event before the next is sent. OtherProgram opens its own X connection to put a plain window
 * on screen as another program's.
 */
#include "GameTestKit.h"

#include <filesystem>

#include "UiTest.h"
#include "common/TempDir.h"
#include "skin/SkinImage.h"

// X11 last: its macros clash with the toolkit's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>

namespace zelvane {

std::ostream& operator<<(std::ostream& out, const ScreenRect& r) {
    return out << r.width << " x " << r.height << " at (" << r.x << ", " << r.y << ")";
}

std::ostream& operator<<(std::ostream& out, const std::optional<ScreenRect>& r) {
    if (!r) return out << "nothing";
    return out << *r;
}

namespace testing {

// Copies the host into parent/name as "trobelix", runnable by its owner, beside the given
// static.ini, and returns that folder; with default options copy_file fails if "trobelix" is
// already there.
std::string MakeProgramFolder(const std::string& parent, const std::string& host,
                              const std::string& static_ini, const std::string& name) {
    const std::string folder = parent + "/" + name;
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(host, folder + "/trobelix");
    std::filesystem::permissions(folder + "/trobelix", std::filesystem::perms::owner_all);
    WriteFile(folder + "/static.ini", static_ini);
    return folder;
}

std::vector<pid_t> HostPidsFrom(const std::string& folder) {
    std::vector<pid_t> pids;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::string cmdline = ReadFile(entry.path().string() + "/cmdline");
        // A prefix test: it matches a process whose command line begins with this folder's host
        // path, whatever arguments follow.
        if (cmdline.rfind(folder + "/trobelix", 0) == 0) {
            pids.push_back(static_cast<pid_t>(std::atoi(entry.path().filename().c_str())));
        }
    }
    return pids;
}

int HostsRunningFrom(const std::string& folder) {
    return static_cast<int>(HostPidsFrom(folder).size());
}

std::pair<int, int> XMinimumSize(Gtk::Window& window) {
    Display* dpy = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    XSizeHints hints{};
    long supplied = 0;
    // Returns {0, 0} when the window has no GDK window yet, when the manager's normal hints can't
    // be read, or when they set no minimum size.
    if (!window.get_window() ||
        !XGetWMNormalHints(dpy, gdk_x11_window_get_xid(window.get_window()->gobj()), &hints,
                           &supplied) ||
        !(hints.flags & PMinSize)) {
        return {0, 0};
    }
    return {hints.min_width, hints.min_height};
}

ScreenRect ViewRectIn(const ScreenRect& frame) {
    const SkinRect view = GameViewRect(frame.width, frame.height);
    return {frame.x + view.left, frame.y + view.top, view.width(), view.height()};
}

// Pixels row by row from the top, each masked to 24-bit RGB: a 2 x 2 area gives (0,0), (1,0),
// (0,1), (1,1). The result is empty for an empty area, one reaching beyond the screen, or a failed
// capture.
std::vector<uint32_t> ScreenArea(const ScreenRect& r) {
    Display* dpy = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    std::vector<uint32_t> pixels;
    // X refuses a picture of anything beyond the screen; a window on its way
    // to its place may lie partly there for a moment.
    const int screen = DefaultScreen(dpy);
    if (r.x < 0 || r.y < 0 || r.width <= 0 || r.height <= 0 ||
        r.x + r.width > DisplayWidth(dpy, screen) || r.y + r.height > DisplayHeight(dpy, screen)) {
        return pixels;
    }
    XImage* image = XGetImage(dpy, DefaultRootWindow(dpy), r.x, r.y, static_cast<unsigned>(r.width),
                              static_cast<unsigned>(r.height), AllPlanes, ZPixmap);
    if (!image) return pixels;
    for (int y = 0; y < r.height; ++y) {
        for (int x = 0; x < r.width; ++x) {
            pixels.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF);
        }
    }
    XDestroyImage(image);
    return pixels;
}

bool MaxButtonShows(CVavorGame& game, int png) {
    std::unique_ptr<SkinImage> strip;
    const std::optional<ScreenRect> frame = XRect(game);
    if (!LoadSkinPng(png, strip) || !strip->decoded() || !frame) return false;
    const SkinRect r = game.layout().max;
    const std::vector<uint32_t> screen =
        ScreenArea({frame->x + r.left, frame->y + r.top, r.width(), r.height()});
    // A short or empty capture means the button lay partly off screen, so it does not count as
    // shown.
    if (screen.size() != static_cast<size_t>(r.width() * r.height())) return false;
    const Cairo::RefPtr<Cairo::ImageSurface>& surface = strip->surface();
    surface->flush();
    // The skin picture is a strip of the button's states side by side, each r.width() wide: a
    // 30-pixel button in state 2 reads columns 60 to 89.
    const int left = r.width() * game.buttons().state(GameButton::kMax);
    int opaque = 0;
    for (int y = 0; y < r.height() && y < surface->get_height(); ++y) {
        const auto* row =
            reinterpret_cast<const uint32_t*>(surface->get_data() + y * surface->get_stride());
        for (int x = 0; x < r.width() && left + x < surface->get_width(); ++x) {
            const uint32_t argb = row[left + x];
            // Only fully opaque skin pixels are compared, since translucent ones blend with
            // whatever the title bar draws behind them; with no opaque pixel at all the result is
            // false.
            if (argb >> 24 != 0xFF) continue;
            ++opaque;
            if (screen[static_cast<size_t>(y * r.width() + x)] != (argb & 0xFFFFFF)) return false;
        }
    }
    return opaque > 0;
}

void ClickIn(CVavorGame& game, const SkinRect& r) {
    const ScreenRect f = XRect(game).value_or(ScreenRect{});
    // Both points lie inside r, a few pixels from its top-left corner, so the click is on the
    // button whatever its size.
    XMoveTo(f.x + r.left + 4, f.y + r.top + 4);
    XClickAt(f.x + r.left + 5, f.y + r.top + 5);
}

// Button 1 stays down across the move; false at the first XMarker that fails.
bool XDrag(Gtk::Window& window, int fx, int fy, int tx, int ty) {
    XMoveTo(fx, fy);
    XButton(1, true);
    if (!XMarker(window)) return false;
    XMoveTo(tx, ty);
    if (!XMarker(window)) return false;
    XButton(1, false);
    return XMarker(window);
}

// With no connection m_dpy stays null, and focused() and the destructor then do nothing.
OtherProgram::OtherProgram(std::optional<ScreenRect> place) : m_dpy(XOpenDisplay(nullptr)) {
    if (!m_dpy) return;
    const ScreenRect at = place.value_or(ScreenRect{0, 0, 400, 300});
    XSetWindowAttributes attributes{};
    attributes.background_pixel = 0x8b4513;
    m_window = XCreateWindow(m_dpy, DefaultRootWindow(m_dpy), at.x, at.y,
                             static_cast<unsigned>(at.width), static_cast<unsigned>(at.height), 0,
                             CopyFromParent, InputOutput, CopyFromParent, CWBackPixel, &attributes);
    XStoreName(m_dpy, m_window, "another program");
    if (place) {
        XSizeHints size{};
        // User-set position and size ask the manager to honour the place; with no place given, no
        // hints are set and the manager chooses where the window goes.
        size.flags = USPosition | USSize;
        size.x = at.x;
        size.y = at.y;
        size.width = at.width;
        size.height = at.height;
        XSetWMNormalHints(m_dpy, m_window, &size);
    }
    XWMHints hints{};
    // Declares that the window takes keyboard input, so the manager gives it the focus when it is
    // clicked.
    hints.flags = InputHint;
    hints.input = True;
    XSetWMHints(m_dpy, m_window, &hints);
    XMapWindow(m_dpy, m_window);
    XFlush(m_dpy);
}

OtherProgram::~OtherProgram() {
    if (!m_dpy) return;
    XDestroyWindow(m_dpy, m_window);
    XCloseDisplay(m_dpy);
}

bool OtherProgram::focused() const {
    if (!m_dpy) return false;
    Window focus = None;
    int revert = 0;
    XGetInputFocus(m_dpy, &focus, &revert);
    return focus == m_window;
}

bool XDoubleClick(Gtk::Window& window, int x, int y) {
    // The toolkit pairs two presses by their server times. Each press is
    // handled before the next is sent, which on a loaded machine can take
    // longer than a hand's double click: the pairing window is widened for
    // these events only. Not for the first press, though: within a wide
    // window it would pair with the last double click's presses, as a third
    // press, wherever that left the pointer at the same place in the window,
    // and this double click would be none.
    GtkSettings* settings = gtk_settings_get_default();
    gint saved = 0;
    g_object_get(settings, "gtk-double-click-time", &saved, nullptr);
    // One millisecond for the first press only, so it cannot pair with an earlier double click's
    // presses.
    g_object_set(settings, "gtk-double-click-time", 1, nullptr);
    XMoveTo(x, y);
    bool ok = true;
    for (bool press : {true, false, true, false}) {
        XButton(1, press);
        if (!(ok = XMarker(window))) break;
        // After each handled event the window is widened to 60000 ms, so the later presses pair
        // however long each event took; the saved time is restored below even after a failed
        // marker.
        g_object_set(settings, "gtk-double-click-time", 60000, nullptr);
    }
    g_object_set(settings, "gtk-double-click-time", saved, nullptr);
    return ok;
}

bool WaitForGamePage(CVavorGame& game, uint32_t colour) {
    return PumpUntil(
        [&] {
            const std::optional<ScreenRect> f = XRect(game);
            // The point checked is centred across the frame and 20 pixels above its bottom, inside
            // the game view, and the wait lasts up to 15000 ms.
            return f && game.GameViewEmbedded() &&
                   ScreenPixel(f->x + f->width / 2, f->y + f->height - 20) == colour;
        },
        15000);
}

bool ShowsAt(const ScreenRect& frame, const SkinRect& place, uint32_t colour, uint32_t outside) {
    const auto pixel = [&](int x, int y) { return ScreenPixel(frame.x + x, frame.y + y); };
    const int mid_x = (place.left + place.right) / 2, mid_y = (place.top + place.bottom) / 2;
    // Right and bottom are exclusive. For left 10, right 20, top 0, bottom 10 it wants the colour
    // at (19,0), (10,9), (19,9) and (15,5), and outside at (9,5), (20,5) and (15,10); the top-left
    // corner and the row above are not checked.
    return pixel(place.right - 1, place.top) == colour &&
           pixel(place.left, place.bottom - 1) == colour &&
           pixel(place.right - 1, place.bottom - 1) == colour && pixel(mid_x, mid_y) == colour &&
           pixel(place.left - 1, mid_y) == outside && pixel(place.right, mid_y) == outside &&
           pixel(mid_x, place.bottom) == outside;
}

}  // namespace testing
}  // namespace zelvane
