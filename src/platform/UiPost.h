#pragma once

#include <functional>

#include "base/LifeToken.h"

namespace zelvane {

// The "post" of a window message: queues a call on the GLib main loop, from any
// thread, in order. A window keeps one PostTarget as a member; once the window
// is gone its queued calls are dropped instead of reaching freed memory.
class PostTarget {
public:
    PostTarget() = default;
    PostTarget(const PostTarget&) = delete;
    PostTarget& operator=(const PostTarget&) = delete;

    void Post(std::function<void()> call) const;

private:
    // Ended and watched on the UI thread only: the call runs there.
    LifeToken m_life;
};

}  // namespace zelvane
