#pragma once

#include <gtkmm/window.h>

#include <optional>

#include "game/GameSizer.h"
#include "hostshare/GameFrame.h"

namespace zelvane {

// The game window's frame under the pointer: edge drags that size the window
// within the work area, caption drags that the window manager carries out,
// and the cursor that says which an edge does, or that a page is coming.
class GameFrameDrag {
public:
    // Where a window manager runs, it is told the smallest size the window
    // takes in the primary monitor's work area, where the window first goes.
    explicit GameFrameDrag(Gtk::Window& window);
    ~GameFrameDrag();
    GameFrameDrag(const GameFrameDrag&) = delete;
    GameFrameDrag& operator=(const GameFrameDrag&) = delete;

    GameSizer& sizer() { return m_sizer; }
    const GameSizer& sizer() const { return m_sizer; }
    bool Dragging() const { return m_sizer.Dragging(); }
    // Whether a window manager runs that keeps the maximised state: the
    // window then follows what it reports, otherwise it places itself.
    bool ManagerMaximizes() const { return m_wm; }
    // Where the window is; `first` while it is not mapped yet, since a
    // window manager places a window only once it is mapped.
    GameGeometry Place(const GameGeometry& first) const;
    // A restore the window manager carries out puts the window at `g`: asked
    // for with the state, and again once the state has changed.
    void AskRestoreTo(const GameGeometry& g);
    void OnRestored();
    // Puts the window there at once, the toolkit's record included.
    void MoveResize(const GameGeometry& g);
    // The window goes into `workArea`: a window manager is told the
    // smallest size there, so that it never grows the window past a panel.
    void FollowWorkArea(const GameGeometry& workArea);

    // Follows the pointer: true when a drag took the motion.
    bool OnMotion(const GdkEventMotion& event);
    // A press on an edge starts sizing the window from there.
    void StartResize(FrameHit hit, const GdkEventButton& event);
    void EndResize();
    // A press on the caption becomes a move once the pointer moves with the
    // button down, so a double click on the caption is two clicks and no drag.
    void PressCaption(const GdkEventButton& event);
    void ForgetCaption() { m_captionPress.reset(); }
    // The cursor for the frame part under the pointer.
    void ShowCursorFor(FrameHit hit);
    // From the click until the page the player asked for shows.
    void SetBusy(bool busy);
    bool busy() const { return m_busy; }

private:
    bool OnGrabBroken(GdkEventGrabBroken* event);

    Gtk::Window& m_window;
    GameSizer m_sizer;
    bool m_wm = false;
    FrameHit m_cursorHit = FrameHit::kNone;
    bool m_cursorSet = false;
    bool m_busy = false;
    struct CaptionPress {
        int button;
        int x_root, y_root;
    };
    std::optional<CaptionPress> m_captionPress;
    std::optional<GameGeometry> m_restorePlace;
    std::optional<GameSize> m_minHint;
    sigc::connection m_grabBroken;
};

}  // namespace zelvane
