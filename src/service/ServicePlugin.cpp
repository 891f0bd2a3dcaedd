#include "service/ServicePlugin.h"

#include <dlfcn.h>

#include <memory>

namespace zelvane {

ServicePlugin* ServicePluginLoader::Load() {
    if (m_plugin) return m_plugin.get();
    // Only a plug-in from the program's own folder: a bare name would make
    // dlopen search the library path.
    if (m_moduleDir.empty() || m_moduleDir.front() != '/') return nullptr;
    const std::string path = m_moduleDir + kServicePluginName;
    // Never closed: the plug-in's threads may still call back until the end.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return nullptr;
    m_plugin = std::make_unique<ServicePlugin>(ServicePlugin::Key{}, handle);
    return m_plugin.get();
}

void* ServicePlugin::Find(const char* name) const {
    return dlsym(m_handle, name);
}

bool ServicePlugin::Init(const std::string& host, const ServiceData& d) const {
    auto init = reinterpret_cast<ostrelsvc_init_fn>(Find("init"));
    if (!init) return false;
    return init(host.c_str(), kServiceAccount, kServiceGroup, d[1].c_str(), d[4].c_str(),
                d[2].c_str(), d[5].c_str(), d[3].c_str(), d[6].c_str(), kServiceTag) != 0;
}

bool ServicePlugin::OnGetLok(ostrelsvc_notify_fn notify) const {
    auto ongetlok = reinterpret_cast<ostrelsvc_ongetlok_fn>(Find("ongetlok"));
    if (!ongetlok) return false;
    ongetlok(notify);
    return true;
}

std::optional<bool> ServicePlugin::SetAcc(const ServiceData& d) const {
    auto setacc = reinterpret_cast<ostrelsvc_setacc_fn>(Find("setacc"));
    if (!setacc) return std::nullopt;
    return setacc(kServiceAccount, kServiceGroup, kServiceLabel, d[1].c_str()) != 0;
}

std::optional<std::string> ServicePlugin::SetLnk(const ServiceData& d) const {
    auto setlnk = reinterpret_cast<ostrelsvc_setlnk_fn>(Find("setlnk"));
    if (!setlnk) return std::nullopt;
    const char* link =
        setlnk(kServiceAccount, kServiceGroup, d[0].c_str(), kServiceLabel, d[1].c_str());
    // NULL is the plug-in's "no link", and an empty text names no page either.
    if (!link || !*link) return std::nullopt;
    return CopyPluginText(link);
}

}  // namespace zelvane
