#pragma once

#include "skin/SkinRect.h"

namespace zelvane {

// The spinner on the clear-cache button while a pass runs: the eight 16 x 16
// frames of PNG 158, side by side, one every 80 ms at (4, 4) inside the
// button. Frame 0 shows once at the start; then frames 1 to 7 turn for as
// long as the pass runs, and a turn once begun is completed before the
// spinner stops.
class CleanSpinner {
public:
    static constexpr int kFrameMs = 80;
    static constexpr int kFrames = 8;
    static constexpr int kSize = 16;

    void Start() { m_frame = 0; }
    // One frame's time has passed, with the pass still running or not: moves
    // on to the next frame. False, and no frame, once the spinner stopped.
    bool Step(bool cleaning);

    bool running() const { return m_frame >= 0; }
    // The frame on the button, or -1.
    int frame() const { return m_frame; }
    // Where the frame lies in the strip, and where it goes on the button.
    SkinRect Source() const { return {kSize * m_frame, 0, kSize * m_frame + kSize, kSize}; }
    static SkinRect Place(const SkinRect& button) {
        return {button.left + 4, button.top + 4, button.left + 4 + kSize, button.top + 4 + kSize};
    }

private:
    int m_frame = -1;
};

}  // namespace zelvane
