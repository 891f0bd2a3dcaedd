#pragma once

#include <cstddef>
#include <vector>

#include "skin/SkinRect.h"

namespace zelvane {

// The hover rules of every skinned face: moving onto a button in its normal
// frame makes it hot and every other button normal; moving off all buttons
// makes them all normal. A button's state is a frame number, which the faces
// also use for "pressed".
class HoverButtons {
public:
    struct Move {
        int hit = -1;         // index of the button under the point, or -1
        bool redraw = false;  // the face must be drawn again
    };

    explicit HoverButtons(std::vector<SkinRect> rects);

    // For faces whose buttons move with their size; the states stay.
    void SetRects(const std::vector<SkinRect>& rects);

    // A move outside every button always asks for a redraw, as the faces are
    // recomposed on every such move.
    Move OnMove(int x, int y);
    int HitTest(int x, int y) const;

    int state(int i) const { return m_states[static_cast<std::size_t>(i)]; }
    void set_state(int i, int s) { m_states[static_cast<std::size_t>(i)] = s; }
    const SkinRect& rect(int i) const { return m_rects[static_cast<std::size_t>(i)]; }
    void Reset();

private:
    std::vector<SkinRect> m_rects;
    std::vector<int> m_states;
};

}  // namespace zelvane
