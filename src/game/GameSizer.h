#pragma once

#include <optional>

#include "hostshare/GameFrame.h"

namespace zelvane {

// Where the game window goes when it is maximised, restored or sized by an
// edge. Screen rectangles are GameGeometry in screen pixels. The window asks
// and moves itself; this only does the arithmetic, so the rules hold without
// a display.
class GameSizer {
public:
    explicit GameSizer(const GameGeometry& workArea) : m_workArea(workArea) {}

    // Maximised is covering the work area: what panels leave of the monitor.
    bool IsMaximized(int width, int height) const {
        return width == m_workArea.width && height == m_workArea.height;
    }

    // The place a maximise gives: all of `workArea`, which becomes the work
    // area the window is measured against. Where the window is now is kept
    // for the restore, unless it is maximised already.
    GameGeometry Maximize(const GameGeometry& current, const GameGeometry& workArea);

    // The place a restore gives: where the window was before it was
    // maximised, or its first place on `monitor` if it never was; inside
    // that monitor's `workArea` either way, as the panels are now.
    GameGeometry Restore(const GameGeometry& monitor, const GameGeometry& workArea) const;

    // An edge drag from the root point (x, y) of a window at `start`, on a
    // screen whose work area is `bounds`.
    void BeginEdgeDrag(FrameHit edge, const GameGeometry& start, double x, double y,
                       const GameGeometry& bounds);
    // The window's place with the pointer at the root point (x, y). A drag
    // keeps the opposite edges in place and gives no less than the smallest
    // size for the work area (GameMinimumSize).
    // A dragged edge stops at the work area's edge, as it would at a panel,
    // or where it began if it began beyond it; the smallest size wins over
    // that.
    GameGeometry EdgeDragTo(double x, double y) const;
    void EndEdgeDrag() { m_dragEdge = FrameHit::kNone; }
    bool Dragging() const { return m_dragEdge != FrameHit::kNone; }

private:
    GameGeometry m_workArea;
    std::optional<GameGeometry> m_restore;
    FrameHit m_dragEdge = FrameHit::kNone;
    GameGeometry m_dragStart{};
    GameGeometry m_dragBounds{};
    double m_dragX = 0, m_dragY = 0;
};

}  // namespace zelvane
