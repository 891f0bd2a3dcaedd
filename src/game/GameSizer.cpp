/*
 * Does the arithmetic for maximise, restore and edge drags on GameGeometry values, and the window
 * applies the results. Maximize records the place to return to in m_restore, and Restore reads it
 * back fitted to the current work area. BeginEdgeDrag stores the starting place and pointer that
 * every EdgeDragTo measures from until EndEdgeDrag.
 */
#include "game/GameSizer.h"

#include <algorithm>

namespace zelvane {

GameGeometry GameSizer::Maximize(const GameGeometry& current, const GameGeometry& workArea) {
    // Checked against the previous work area before it is replaced, so maximising an already
    // maximised window keeps the older restore place.
    if (!IsMaximized(current.width, current.height)) m_restore = current;
    m_workArea = workArea;
    return workArea;
}

GameGeometry GameSizer::Restore(const GameGeometry& monitor, const GameGeometry& workArea) const {
    if (m_restore) return FitIntoWorkArea(*m_restore, workArea);
    // InitialGameGeometry is relative to the monitor, hence the offset by its origin.
    GameGeometry g = InitialGameGeometry(monitor.width, monitor.height);
    g.x += monitor.x;
    g.y += monitor.y;
    return FitIntoWorkArea(g, workArea);
}

void GameSizer::BeginEdgeDrag(FrameHit edge, const GameGeometry& start, double x, double y,
                              const GameGeometry& bounds) {
    m_dragEdge = edge;
    m_dragStart = start;
    m_dragBounds = bounds;
    m_dragX = x;
    m_dragY = y;
}

GameGeometry GameSizer::EdgeDragTo(double x, double y) const {
    const GameGeometry& s = m_dragStart;
    GameGeometry g = s;
    if (m_dragEdge == FrameHit::kNone) return g;
    // Offsets truncate toward zero, so only whole pixels move.
    const int dx = static_cast<int>(x - m_dragX);
    const int dy = static_cast<int>(y - m_dragY);
    const FrameHit e = m_dragEdge;
    const bool left = e == FrameHit::kLeft || e == FrameHit::kTopLeft || e == FrameHit::kBottomLeft;
    const bool right =
        e == FrameHit::kRight || e == FrameHit::kTopRight || e == FrameHit::kBottomRight;
    const bool top = e == FrameHit::kTop || e == FrameHit::kTopLeft || e == FrameHit::kTopRight;
    const bool bottom =
        e == FrameHit::kBottom || e == FrameHit::kBottomLeft || e == FrameHit::kBottomRight;
    // Without bounds (no screen known) nothing is clamped.
    const GameGeometry& b = m_dragBounds;
    const bool bounded = b.width > 0 && b.height > 0;
    // The smallest size holds for every drag, also one that starts from a
    // size below it: such a drag jumps up to it.
    const GameSize least = GameMinimumSize(b);
    const int minW = least.width;
    const int minH = least.height;
    const int s_right = s.x + s.width, s_bottom = s.y + s.height;
    if (right) {
        int edge = s_right + dx;
        // Take a start at x 100 with width 800 in a work area spanning 0 to 1920. A drag of +1200
        // gives an edge at 2100, capped at 1920, so the width is 1820. A window already reaching
        // 2000 is capped at 2000 instead.
        if (bounded) edge = std::min(edge, std::max(b.x + b.width, s_right));
        g.width = std::max(edge - s.x, minW);
    }
    if (bottom) {
        int edge = s_bottom + dy;
        if (bounded) edge = std::min(edge, std::max(b.y + b.height, s_bottom));
        g.height = std::max(edge - s.y, minH);
    }
    if (left) {
        int edge = s.x + dx;
        if (bounded) edge = std::max(edge, std::min(b.x, s.x));
        g.width = std::max(s_right - edge, minW);
        // x is worked back from the fixed right edge, so a width raised to the minimum moves x
        // rather than the right edge.
        g.x = s_right - g.width;
    }
    if (top) {
        int edge = s.y + dy;
        if (bounded) edge = std::max(edge, std::min(b.y, s.y));
        g.height = std::max(s_bottom - edge, minH);
        g.y = s_bottom - g.height;
    }
    return g;
}

}  // namespace zelvane
