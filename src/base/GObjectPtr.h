#pragma once

#include <glib-object.h>

#include <utility>

namespace zelvane {

// One reference to a GObject, let go when the handle goes. Adopt takes over a
// reference the caller was given (a constructor's, a _finish's); Ref takes a
// reference of its own to an object someone else holds.
template <typename T>
class GObjectPtr {
public:
    GObjectPtr() = default;
    static GObjectPtr Adopt(T* object) { return GObjectPtr(object); }
    static GObjectPtr Ref(T* object) {
        return GObjectPtr(object ? static_cast<T*>(g_object_ref(object)) : nullptr);
    }
    // Makes a new widget's floating reference ours, or takes a reference of
    // its own to one that something already holds.
    static GObjectPtr RefSink(T* object) {
        return GObjectPtr(object ? static_cast<T*>(g_object_ref_sink(object)) : nullptr);
    }
    ~GObjectPtr() { reset(); }
    GObjectPtr(GObjectPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    GObjectPtr& operator=(GObjectPtr&& other) noexcept {
        if (this != &other) {
            reset();
            m_object = std::exchange(other.m_object, nullptr);
        }
        return *this;
    }
    GObjectPtr(const GObjectPtr&) = delete;
    GObjectPtr& operator=(const GObjectPtr&) = delete;

    T* get() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    void reset() {
        if (T* object = std::exchange(m_object, nullptr)) g_object_unref(object);
    }

private:
    explicit GObjectPtr(T* object) : m_object(object) {}
    T* m_object = nullptr;
};

}  // namespace zelvane
