#pragma once

#include <memory>

namespace zelvane {

// How an object tells the calls it handed out (posted calls, answers of C
// APIs, replies that come later) whether it is still there. The owner keeps a
// LifeToken as a member and ends it when it closes, or at the latest when it
// goes; each call carries a Watch and does nothing once the token has ended.
// Ended and watched on one thread, the owner's; a Watch may be copied and
// carried on any thread.
class LifeToken {
public:
    class Watch {
    public:
        Watch() = default;
        // True until the owner's token ends.
        bool alive() const {
            const std::shared_ptr<bool> flag = m_flag.lock();
            return flag && *flag;
        }
        explicit operator bool() const { return alive(); }

    private:
        friend class LifeToken;
        explicit Watch(std::weak_ptr<bool> flag) : m_flag(std::move(flag)) {}
        std::weak_ptr<bool> m_flag;
    };

    LifeToken() = default;
    ~LifeToken() { End(); }
    LifeToken(const LifeToken&) = delete;
    LifeToken& operator=(const LifeToken&) = delete;

    Watch watch() const { return Watch(m_flag); }
    // No call that watches this token runs from now on.
    void End() { *m_flag = false; }
    bool alive() const { return *m_flag; }

private:
    std::shared_ptr<bool> m_flag = std::make_shared<bool>(true);
};

// A pointer, carried by a call, to the object that handed the call out: null
// once the object's token has ended.
template <typename T>
class WatchedPtr {
public:
    WatchedPtr(T* object, const LifeToken& life) : m_object(object), m_life(life.watch()) {}
    T* get() const { return m_life ? m_object : nullptr; }

private:
    T* m_object;
    LifeToken::Watch m_life;
};

}  // namespace zelvane
