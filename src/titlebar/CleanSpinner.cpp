/*
 * Moves the spinner one frame on, starting over at frame 1 while the pass runs and stopping after
 * frame 7 once it has ended.
 */
#include "titlebar/CleanSpinner.h"

namespace zelvane {

bool CleanSpinner::Step(bool cleaning) {
    if (m_frame < 0) return false;
    if (++m_frame < kFrames) return true;
    m_frame = cleaning ? 1 : -1;
    return cleaning;
}

}  // namespace zelvane
