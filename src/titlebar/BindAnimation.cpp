#include "titlebar/BindAnimation.h"

namespace zelvane {

bool BindAnimation::Step(bool bound) {
    if (m_ended) return false;
    if (m_step == kCycleSteps) {
        if (bound) {
            m_ended = true;
            m_frame = -1;
            return false;
        }
        m_step = 0;
    }
    // The tenth step finds no frame below the strip, so the ninth stays on.
    if (m_step < kStripFrames) m_frame = m_step;
    ++m_step;
    return true;
}

}  // namespace zelvane
