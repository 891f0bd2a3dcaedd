#pragma once

#include <memory>
#include <optional>
#include <string>

#include "service/ServiceText.h"
#include "service/ostrelsvc.h"

namespace zelvane {

// The plug-in's file name, beside the executable.
inline constexpr const char* kServicePluginName = "Ostrelsvc.so";

// The fixed values the client hands the plug-in.
inline constexpr const char* kServiceAccount = "02170330";
inline constexpr const char* kServiceGroup = "AAClzik";
inline constexpr const char* kServiceLabel = "咨询-";
inline constexpr const char* kServiceTag = "cs";

// The customer-service plug-in, loaded by absolute path from the program's own
// folder (ServicePluginLoader). Each export is looked up when it is called, so
// a missing one is told apart from a call that failed.
class ServicePlugin {
public:
    // init with the host and data fields 1, 4, 2, 5, 3, 6: false when the
    // export is missing or says the service is not ready.
    bool Init(const std::string& host, const ServiceData& data) const;
    // ongetlok: false when the export is missing (nothing is registered).
    bool OnGetLok(ostrelsvc_notify_fn notify) const;
    // setacc with data field 1: none when the export is missing.
    std::optional<bool> SetAcc(const ServiceData& data) const;
    // setlnk with data fields 0 and 1, the text copied at once (at most
    // kPluginTextBytes of it): none when the export is missing or has no link
    // to give (NULL, or an empty text).
    std::optional<std::string> SetLnk(const ServiceData& data) const;

    // Only the loader makes one: it needs a Key, which only the loader can
    // make.
    class Key {
        friend class ServicePluginLoader;
        Key() = default;
    };
    ServicePlugin(Key, void* handle) : m_handle(handle) {}
    ServicePlugin(const ServicePlugin&) = delete;
    ServicePlugin& operator=(const ServicePlugin&) = delete;

private:
    void* Find(const char* name) const;

    void* m_handle;
};

// Finds the plug-in of one folder for whoever needs it. The application owns
// one and hands it to its game windows; on the UI thread only.
class ServicePluginLoader {
public:
    // `module_dir` is the program's folder, ending in '/'.
    explicit ServicePluginLoader(std::string module_dir) : m_moduleDir(std::move(module_dir)) {}
    ServicePluginLoader(const ServicePluginLoader&) = delete;
    ServicePluginLoader& operator=(const ServicePluginLoader&) = delete;

    // Loaded at the first call that finds it, then the same object every
    // time. Null while it is missing or cannot be loaded; a later call tries
    // again. The library is never unloaded, even once the loader goes: the
    // plug-in's threads may still call back until the process ends.
    ServicePlugin* Load();

private:
    std::string m_moduleDir;
    std::unique_ptr<ServicePlugin> m_plugin;
};

}  // namespace zelvane
