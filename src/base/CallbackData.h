#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace zelvane {

// The user data a C API carries to its callback, owned rather than leaked:
// Give makes it, and exactly one of Take (in a callback that runs once) or
// Free (the API's destroy notify) deletes it.
template <typename T>
struct CallbackData {
    template <typename... Args>
    static void* Give(Args&&... args) {
        // Braces for a plain struct: not every compiler we build with makes
        // an aggregate from parentheses yet.
        if constexpr (std::is_aggregate_v<T>) {
            return new T{std::forward<Args>(args)...};
        } else {
            return new T(std::forward<Args>(args)...);
        }
    }
    static std::unique_ptr<T> Take(void* data) { return std::unique_ptr<T>(static_cast<T*>(data)); }
    static void Free(void* data) { delete static_cast<T*>(data); }
};

}  // namespace zelvane
