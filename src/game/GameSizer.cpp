#include "game/GameSizer.h"

#include <algorithm>

namespace zelvane {

GameGeometry GameSizer::Maximize(const GameGeometry& current, const GameGeometry& workArea) {
    if (!IsMaximized(current.width, current.height)) m_restore = current;
    m_workArea = workArea;
    return workArea;
}

GameGeometry GameSizer::Restore(const GameGeometry& monitor) const {
    if (m_restore) return *m_restore;
    GameGeometry g = InitialGameGeometry(monitor.width, monitor.height);
    g.x += monitor.x;
    g.y += monitor.y;
    return g;
}

void GameSizer::BeginEdgeDrag(FrameHit edge, const GameGeometry& start, double x, double y) {
    m_dragEdge = edge;
    m_dragStart = start;
    m_dragX = x;
    m_dragY = y;
}

GameGeometry GameSizer::EdgeDragTo(double x, double y) const {
    const GameGeometry& s = m_dragStart;
    GameGeometry g = s;
    if (m_dragEdge == FrameHit::kNone) return g;
    const int dx = static_cast<int>(x - m_dragX);
    const int dy = static_cast<int>(y - m_dragY);
    const FrameHit e = m_dragEdge;
    const bool left = e == FrameHit::kLeft || e == FrameHit::kTopLeft || e == FrameHit::kBottomLeft;
    const bool right =
        e == FrameHit::kRight || e == FrameHit::kTopRight || e == FrameHit::kBottomRight;
    const bool top = e == FrameHit::kTop || e == FrameHit::kTopLeft || e == FrameHit::kTopRight;
    const bool bottom =
        e == FrameHit::kBottom || e == FrameHit::kBottomLeft || e == FrameHit::kBottomRight;
    // The smallest size holds for every drag, also one that starts from a
    // first size below it on a small screen: such a drag jumps up to it.
    const int minW = kGameMinWidth;
    const int minH = kGameMinHeight;
    if (right) g.width = std::max(s.width + dx, minW);
    if (bottom) g.height = std::max(s.height + dy, minH);
    if (left) {
        g.width = std::max(s.width - dx, minW);
        g.x = s.x + s.width - g.width;
    }
    if (top) {
        g.height = std::max(s.height - dy, minH);
        g.y = s.y + s.height - g.height;
    }
    return g;
}

}  // namespace zelvane
