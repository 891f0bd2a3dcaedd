#pragma once

#include <chrono>
#include <deque>

namespace zelvane {

// Decides whether a page whose web process ended is loaded again by itself.
// A page that keeps crashing would do so for good and keep the machine busy,
// so after kCrashes crashes within kWindow it waits for the player instead.
// The player's own retry always loads it.
class CrashLoop {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kCrashes = 3;
    static constexpr std::chrono::seconds kWindow{60};

    // Notes a crash at `now`; true while the page may still be loaded again
    // without the player asking.
    bool NoteCrash(Clock::time_point now);

private:
    std::deque<Clock::time_point> m_crashes;
};

}  // namespace zelvane
