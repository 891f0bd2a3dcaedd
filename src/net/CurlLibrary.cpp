#include "net/CurlLibrary.h"

#include <dlfcn.h>

#include <cstdio>
#include <mutex>

namespace zelvane {
namespace {

// The soname Debian's libcurl4 installs, which the headers we build against
// describe.
constexpr char kSoname[] = "libcurl.so.4";

template <typename F>
bool Resolve(void* handle, const char* name, F& out) {
    out = reinterpret_cast<F>(dlsym(handle, name));
    if (!out) std::fprintf(stderr, "zelvane: %s has no %s\n", kSoname, name);
    return out != nullptr;
}

const CurlLibrary* Open() {
    // Never closed: libcurl keeps global state, and threads of a finished
    // request may still be unwinding through it.
    void* handle = dlopen(kSoname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "zelvane: cannot open %s: %s\n", kSoname, dlerror());
        return nullptr;
    }
    static CurlLibrary lib{};
    CURLcode (*global_init)(long) = nullptr;
    const bool all = Resolve(handle, "curl_global_init", global_init) &&
                     Resolve(handle, "curl_easy_init", lib.easy_init) &&
                     Resolve(handle, "curl_easy_cleanup", lib.easy_cleanup) &&
                     Resolve(handle, "curl_easy_setopt", lib.easy_setopt) &&
                     Resolve(handle, "curl_easy_perform", lib.easy_perform) &&
                     Resolve(handle, "curl_easy_getinfo", lib.easy_getinfo) &&
                     Resolve(handle, "curl_slist_append", lib.slist_append) &&
                     Resolve(handle, "curl_slist_free_all", lib.slist_free_all) &&
                     Resolve(handle, "curl_url", lib.url) &&
                     Resolve(handle, "curl_url_cleanup", lib.url_cleanup) &&
                     Resolve(handle, "curl_url_set", lib.url_set) &&
                     Resolve(handle, "curl_url_get", lib.url_get) &&
                     Resolve(handle, "curl_free", lib.free);
    // curl_global_init must not race another thread's; call_once in Curl()
    // sees to that.
    if (!all || global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
    return &lib;
}

}  // namespace

const CurlLibrary* Curl() {
    static std::once_flag once;
    static const CurlLibrary* lib = nullptr;
    std::call_once(once, [] { lib = Open(); });
    return lib;
}

}  // namespace zelvane
