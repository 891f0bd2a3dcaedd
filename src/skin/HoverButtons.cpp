/*
 * Tracks the pointer over skinned buttons: HitTest finds the first rectangle holding the point,
 * and OnMove turns that into frame states and a redraw request.
 */
#include "skin/HoverButtons.h"

namespace zelvane {

HoverButtons::HoverButtons(std::vector<SkinRect> rects)
    : m_rects(std::move(rects)), m_states(m_rects.size(), 0) {}

void HoverButtons::SetRects(const std::vector<SkinRect>& rects) {
    m_rects = rects;
    // Existing states are kept; added buttons start at frame 0.
    m_states.resize(m_rects.size(), 0);
}

int HoverButtons::HitTest(int x, int y) const {
    for (std::size_t i = 0; i < m_rects.size(); ++i) {
        if (m_rects[i].Contains(x, y)) return static_cast<int>(i);
    }
    return -1;
}

HoverButtons::Move HoverButtons::OnMove(int x, int y) {
    Move move;
    move.hit = HitTest(x, y);
    if (move.hit < 0) {
        Reset();
        move.redraw = true;
        return move;
    }
    // Only a button in frame 0 changes anything; one already hot or pressed keeps every state,
    // with no redraw.
    if (m_states[static_cast<std::size_t>(move.hit)] == 0) {
        for (auto& s : m_states) s = 0;
        m_states[static_cast<std::size_t>(move.hit)] = 1;
        move.redraw = true;
    }
    return move;
}

void HoverButtons::Reset() {
    for (auto& s : m_states) s = 0;
}

}  // namespace zelvane
