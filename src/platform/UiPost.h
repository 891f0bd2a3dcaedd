#pragma once

#include <atomic>
#include <functional>
#include <memory>

namespace zelvane {

// The "post" of a window message: queues a call on the GLib main loop, from any
// thread, in order. A window keeps one PostTarget as a member; once the window
// is gone its queued calls are dropped instead of reaching freed memory.
class PostTarget {
public:
    PostTarget();
    ~PostTarget();
    PostTarget(const PostTarget&) = delete;
    PostTarget& operator=(const PostTarget&) = delete;

    void Post(std::function<void()> call) const;

private:
    // Written and read on the UI thread only: the call runs there.
    std::shared_ptr<bool> m_alive;
};

}  // namespace zelvane
