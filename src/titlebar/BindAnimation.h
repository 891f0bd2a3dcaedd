#pragma once

namespace zelvane {

// The frames of the bind button's animation: a strip of nine frames played
// one per step, ten steps a cycle, so the last frame stays on for two. At the
// end of a cycle it stops once the account is bound. The window runs the
// steps on a timer and draws frame().
class BindAnimation {
public:
    static constexpr int kStepMs = 150;
    static constexpr int kStripFrames = 9;
    static constexpr int kCycleSteps = 10;

    // Back to the first step of a cycle.
    void Start() { m_step = 0; }
    // Takes one step. False when the animation has ended instead, because
    // the cycle is over and `bound` holds; frame() is -1 from then on.
    bool Step(bool bound);
    // The frame on screen, -1 before the first step and after the end.
    int frame() const { return m_frame; }
    bool Ended() const { return m_ended; }

private:
    int m_step = 0;
    int m_frame = -1;
    bool m_ended = false;
};

}  // namespace zelvane
