#include "platform/WebModuleLoader.h"

#include <dlfcn.h>
#include <gmodule.h>

#include <cstdio>
#include <thread>

namespace zelvane {
namespace {

// Only the UI thread starts and joins it. A joining thread: an exit that
// comes before FinishModulePreload (a message box's "程序数据破坏", a signal
// handler's exit) waits for the load instead of ending the program in
// std::terminate.
std::jthread g_preload;

}  // namespace

void PreloadModule(const std::string& path) {
    if (g_preload.joinable() || path.empty() || path.front() != '/') return;
    g_preload = std::jthread([path] {
        // Through GModule, which takes its own lock before the loader's: a
        // library that the module brings opens a GModule from its constructor
        // (libsoup does), while the UI thread may be inside g_module_open,
        // holding GModule's lock and waiting for the loader's. A plain dlopen
        // here takes the two in the other order, and hung start-ups so.
        GModule* module = g_module_open(path.c_str(), G_MODULE_BIND_LOCAL);
        // Kept, as FindModuleSymbol keeps what it loads; a failure is
        // reported by FindModuleSymbol's own attempt.
        if (module) g_module_make_resident(module);
    });
}

void FinishModulePreload() {
    if (g_preload.joinable()) g_preload.join();
}

void* FindModuleSymbol(const std::string& path, const char* symbol) {
    FinishModulePreload();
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
