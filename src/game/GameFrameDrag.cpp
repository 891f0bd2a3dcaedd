#include "game/GameFrameDrag.h"

#include <gdkmm/seat.h>

#include "platform/FaceDrag.h"
#include "platform/Screen.h"

namespace zelvane {
namespace {

const char* CursorName(FrameHit hit) {
    switch (hit) {
        case FrameHit::kTop:
        case FrameHit::kBottom: return "ns-resize";
        case FrameHit::kLeft:
        case FrameHit::kRight: return "ew-resize";
        case FrameHit::kTopLeft:
        case FrameHit::kBottomRight: return "nwse-resize";
        case FrameHit::kTopRight:
        case FrameHit::kBottomLeft: return "nesw-resize";
        case FrameHit::kNone: break;
    }
    return nullptr;
}

GameGeometry ToGeometry(const ScreenRect& r) {
    return {r.x, r.y, r.width, r.height};
}

}  // namespace

GameFrameDrag::GameFrameDrag(Gtk::Window& window)
    : m_window(window), m_sizer(ToGeometry(PrimaryWorkArea())), m_wm(WindowManagerMaximizes()) {
    FollowWorkArea(ToGeometry(PrimaryWorkArea()));
    m_grabBroken = m_window.signal_grab_broken_event().connect(
        sigc::mem_fun(*this, &GameFrameDrag::OnGrabBroken), false);
}

GameFrameDrag::~GameFrameDrag() {
    m_grabBroken.disconnect();
}

GameGeometry GameFrameDrag::Place(const GameGeometry& first) const {
    GameGeometry place = first;
    if (auto w = m_window.get_window(); w && m_window.get_mapped()) {
        w->get_origin(place.x, place.y);
        place.width = w->get_width();
        place.height = w->get_height();
    }
    return place;
}

void GameFrameDrag::MoveResize(const GameGeometry& g) {
    m_window.move(g.x, g.y);
    m_window.resize(g.width, g.height);
    if (auto w = m_window.get_window()) w->move_resize(g.x, g.y, g.width, g.height);
}

void GameFrameDrag::FollowWorkArea(const GameGeometry& workArea) {
    if (!m_wm) return;
    // A window manager keeps the smallest size too, also when it restores
    // the window by itself; never more than the screen has room for, or it
    // would push the window's edge under a panel.
    const GameSize least = GameMinimumSize(workArea);
    if (m_minHint && *m_minHint == least) return;
    m_minHint = least;
    Gdk::Geometry hints{};
    hints.min_width = least.width;
    hints.min_height = least.height;
    m_window.set_geometry_hints(m_window, hints, Gdk::HINT_MIN_SIZE);
}

void GameFrameDrag::AskRestoreTo(const GameGeometry& g) {
    MoveResize(g);
    // mutter, busy, can carry out the place before the state and then
    // restore its own record over it.
    m_restorePlace = g;
}

void GameFrameDrag::OnRestored() {
    if (m_restorePlace) MoveResize(*m_restorePlace);
    m_restorePlace.reset();
}

bool GameFrameDrag::OnMotion(const GdkEventMotion& event) {
    if (m_sizer.Dragging()) {
        MoveResize(m_sizer.EdgeDragTo(event.x_root, event.y_root));
        return true;
    }
    if (m_captionPress && (event.state & GDK_BUTTON1_MASK) &&
        m_window.drag_check_threshold(m_captionPress->x_root, m_captionPress->y_root,
                                      static_cast<int>(event.x_root),
                                      static_cast<int>(event.y_root))) {
        // The window follows from where the button went down.
        const CaptionPress press = *m_captionPress;
        m_captionPress.reset();
        BeginFaceDrag(m_window, press.button, press.x_root, press.y_root, event.time);
        return true;
    }
    return false;
}

void GameFrameDrag::StartResize(FrameHit hit, const GdkEventButton& event) {
    // Where the window is and how large, as X had it when the button went
    // down; the layout may not have caught up with the last drag yet.
    const int x = static_cast<int>(event.x_root - event.x);
    const int y = static_cast<int>(event.y_root - event.y);
    auto window = m_window.get_window();
    m_sizer.BeginEdgeDrag(hit, {x, y, window->get_width(), window->get_height()}, event.x_root,
                          event.y_root, ToGeometry(WorkAreaOf(m_window)));
    if (auto seat = m_window.get_display()->get_default_seat()) {
        seat->grab(window, Gdk::SEAT_CAPABILITY_POINTER, false,
                   Gdk::Cursor::create(m_window.get_display(), CursorName(hit)),
                   reinterpret_cast<const GdkEvent*>(&event));
    }
}

void GameFrameDrag::EndResize() {
    if (!m_sizer.Dragging()) return;
    m_sizer.EndEdgeDrag();
    if (auto seat = m_window.get_display()->get_default_seat()) seat->ungrab();
}

bool GameFrameDrag::OnGrabBroken(GdkEventGrabBroken*) {
    // The pointer went elsewhere (the window was hidden by the boss key, or
    // another program took it): the release will never come here.
    m_sizer.EndEdgeDrag();
    m_captionPress.reset();
    return false;
}

void GameFrameDrag::PressCaption(const GdkEventButton& event) {
    m_captionPress = CaptionPress{static_cast<int>(event.button), static_cast<int>(event.x_root),
                                  static_cast<int>(event.y_root)};
}

void GameFrameDrag::ShowCursorFor(FrameHit hit) {
    if ((m_cursorSet && hit == m_cursorHit) || !m_window.get_window()) return;
    m_cursorHit = hit;
    m_cursorSet = true;
    // An edge still shows where it sizes the window.
    const char* name = CursorName(hit);
    if (!name && m_busy) name = "progress";
    m_window.get_window()->set_cursor(name ? Gdk::Cursor::create(m_window.get_display(), name)
                                           : Glib::RefPtr<Gdk::Cursor>());
}

void GameFrameDrag::SetBusy(bool busy) {
    m_busy = busy;
    m_cursorHit = FrameHit::kNone;
    m_cursorSet = false;
    ShowCursorFor(m_cursorHit);
}

}  // namespace zelvane
