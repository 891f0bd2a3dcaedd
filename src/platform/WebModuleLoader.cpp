#include "platform/WebModuleLoader.h"

#include <dlfcn.h>

#include <cstdio>

namespace zelvane {

void* FindModuleSymbol(const std::string& path, const char* symbol) {
    // By absolute path only: a bare name would make dlopen search the
    // library path, and a module from elsewhere must never be loaded.
    if (path.empty() || path.front() != '/') {
        std::fprintf(stderr, "zelvane: %s is not an absolute path\n", path.c_str());
        return nullptr;
    }
    // dlopen hands back the same handle for a module already loaded, so
    // nothing needs remembering here; RTLD_NODELETE keeps it loaded even if
    // a failed lookup below closes our reference.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!module) {
        const char* why = dlerror();
        std::fprintf(stderr, "zelvane: %s\n", why ? why : path.c_str());
        return nullptr;
    }
    dlerror();
    void* found = dlsym(module, symbol);
    if (!found) {
        const char* why = dlerror();
        std::fprintf(stderr, "zelvane: %s\n", why ? why : symbol);
        dlclose(module);
        return nullptr;
    }
    return found;
}

}  // namespace zelvane
