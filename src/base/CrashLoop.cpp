/*
 * Drops crashes at least kWindow old, counting this one; the third within a minute refuses.
 */
#include "base/CrashLoop.h"

namespace zelvane {

bool CrashLoop::NoteCrash(Clock::time_point now) {
    m_crashes.push_back(now);
    while (!m_crashes.empty() && now - m_crashes.front() >= kWindow) m_crashes.pop_front();
    return static_cast<int>(m_crashes.size()) < kCrashes;
}

}  // namespace zelvane
