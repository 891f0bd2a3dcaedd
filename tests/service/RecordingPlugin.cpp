// A customer-service plug-in for the tests, built against the published
// header in several variants (see CMakeLists.txt): it records every call with
// its arguments, and lets a test fire the registered notification from a
// thread of the plug-in's own.
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "service/ostrelsvc.h"

namespace {

std::mutex g_mutex;
std::string g_calls;
ostrelsvc_notify_fn g_notify = nullptr;
std::map<std::thread::id, std::string> g_links;

void Record(std::string call) {
    std::lock_guard lock(g_mutex);
    g_calls += call + "\n";
}

std::string Args(std::initializer_list<const char*> args) {
    std::string out;
    for (const char* a : args) out += (out.empty() ? "" : ",") + std::string(a ? a : "(null)");
    return out;
}

}  // namespace

#define EXPORT extern "C" __attribute__((visibility("default")))

#ifndef NO_INIT
EXPORT unsigned char init(const char* host, const char* account, const char* group, const char* d1,
                          const char* d4, const char* d2, const char* d5, const char* d3,
                          const char* d6, const char* tag) {
    Record("init(" + Args({host, account, group, d1, d4, d2, d5, d3, d6, tag}) + ")");
#ifdef INIT_FAILS
    return 0;
#else
    return 1;
#endif
}
#endif

#ifndef NO_ONGETLOK
EXPORT void ongetlok(ostrelsvc_notify_fn notify) {
    Record(notify ? "ongetlok(callback)" : "ongetlok(null)");
    std::lock_guard lock(g_mutex);
    g_notify = notify;
}
#endif

#ifndef NO_SETACC
EXPORT unsigned char setacc(const char* account, const char* group, const char* label,
                            const char* d1) {
    Record("setacc(" + Args({account, group, label, d1}) + ")");
    // A player the service does not know.
    return std::string(d1) == "refused" ? 0 : 1;
}
#endif

EXPORT const char* setlnk(const char* account, const char* group, const char* d0, const char* label,
                          const char* d1) {
    Record("setlnk(" + Args({account, group, d0, label, d1}) + ")");
    // The published header allows both for "no link".
    if (std::string(d0) == "no link") return nullptr;
    if (std::string(d0) == "empty link") return "";
    // Links no browser should be handed: broken UTF-8, and one far too long.
    if (std::string(d0) == "broken link") return "http://chat.test/room?player=\xE4\xBD";
    if (std::string(d0) == "huge link") {
        static const std::string huge = "http://chat.test/" + std::string(1 << 20, 'x');
        return huge.c_str();
    }
    // Overwritten by the next call from the same thread: the client must copy
    // it at once. No thread_local: the leak check misreads the thread-local
    // blocks of a library loaded late, and crashes at the end of the program.
    std::lock_guard lock(g_mutex);
    std::string& link = g_links[std::this_thread::get_id()];
    link = "http://chat.test/room?player=" + std::string(d0);
    return link.c_str();
}

// The calls so far, one a line, and a fresh start.
EXPORT const char* recorded_calls() {
    static std::string copy;
    std::lock_guard lock(g_mutex);
    copy = g_calls;
    return copy.c_str();
}

EXPORT void forget_calls() {
    std::lock_guard lock(g_mutex);
    g_calls.clear();
}

// Calls the registered notification from a new thread; its result, or -1
// when nothing is registered.
EXPORT int notify_from_thread(const char* text) {
    ostrelsvc_notify_fn notify;
    {
        std::lock_guard lock(g_mutex);
        notify = g_notify;
    }
    if (!notify) return -1;
    int result = -1;
    std::string copy = text;
    std::thread([&] { result = notify(copy.c_str()); }).join();
    return result;
}
