#include "skin/HoverButtons.h"

namespace zelvane {

HoverButtons::HoverButtons(std::vector<SkinRect> rects)
    : rects_(std::move(rects)), states_(rects_.size(), 0) {}

int HoverButtons::HitTest(int x, int y) const {
    for (std::size_t i = 0; i < rects_.size(); ++i) {
        if (rects_[i].Contains(x, y)) return static_cast<int>(i);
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
    if (states_[static_cast<std::size_t>(move.hit)] == 0) {
        for (auto& s : states_) s = 0;
        states_[static_cast<std::size_t>(move.hit)] = 1;
        move.redraw = true;
    }
    return move;
}

void HoverButtons::Reset() {
    for (auto& s : states_) s = 0;
}

}  // namespace zelvane
