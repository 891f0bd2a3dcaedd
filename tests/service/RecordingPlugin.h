#pragma once

#include <dlfcn.h>

#include <string>

namespace zelvane::testing {

// The test plug-in's own exports, from the copy the client loaded from
// `folder` (dlopen of the same path gives the same module).
class RecordingPlugin {
public:
    explicit RecordingPlugin(const std::string& folder)
        : m_handle(dlopen((folder + "Ostrelsvc.so").c_str(), RTLD_NOW | RTLD_LOCAL)) {}
    ~RecordingPlugin() {
        if (m_handle) dlclose(m_handle);
    }
    RecordingPlugin(const RecordingPlugin&) = delete;
    RecordingPlugin& operator=(const RecordingPlugin&) = delete;

    std::string Calls() const {
        auto calls = reinterpret_cast<const char* (*)()>(Find("recorded_calls"));
        return calls ? calls() : "";
    }
    void Forget() const {
        if (auto forget = reinterpret_cast<void (*)()>(Find("forget_calls"))) forget();
    }
    // The notification as the plug-in's own thread sends it: its result, or -1
    // when no callback is registered.
    int NotifyFromThread(const std::string& text) const {
        auto notify = reinterpret_cast<int (*)(const char*)>(Find("notify_from_thread"));
        return notify ? notify(text.c_str()) : -1;
    }

private:
    void* Find(const char* name) const { return m_handle ? dlsym(m_handle, name) : nullptr; }
    void* m_handle;
};

}  // namespace zelvane::testing
