#include <dlfcn.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "devportal/PortalServer.h"
#include "service/ostrelsvc.h"

namespace zelvane {
namespace {

using namespace std::chrono_literals;

int ThreadsOfThisProcess() {
    int count = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

// What the plug-in told the client, from its own thread.
std::mutex g_mutex;
std::condition_variable g_changed;
std::vector<std::string> g_notified;

int RecordNotify(const char* text) {
    std::lock_guard lock(g_mutex);
    g_notified.emplace_back(text ? text : "");
    g_changed.notify_all();
    return 1;
}

// Our own plug-in against the local portal's customer-service server.
class Ostrelsvc : public devportal::testing::PortalServer {};

TEST_F(Ostrelsvc, NotifiesWhenTheAgentHasAMessageAndEndsItsWorkerOnUnload) {
    // The portal's own threads are up once it has answered.
    ASSERT_EQ(Body("/__control/reset"), "ok\n");
    const int threads_before = ThreadsOfThisProcess();
    void* library = dlopen(ZELVANE_OSTRELSVC, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto init = reinterpret_cast<ostrelsvc_init_fn>(dlsym(library, "init"));
    auto ongetlok = reinterpret_cast<ostrelsvc_ongetlok_fn>(dlsym(library, "ongetlok"));
    auto setacc = reinterpret_cast<ostrelsvc_setacc_fn>(dlsym(library, "setacc"));
    auto setlnk = reinterpret_cast<ostrelsvc_setlnk_fn>(dlsym(library, "setlnk"));
    ASSERT_TRUE(init && ongetlok && setacc && setlnk);

    const std::string host = HostAndPort();
    ASSERT_NE(init(host.c_str(), "02170330", "AAClzik", "10000001", "vip3", "qzta", "Velmira", "1",
                   "星辉一区", "cs"),
              0);
    ongetlok(&RecordNotify);
    EXPECT_NE(setacc("02170330", "AAClzik", "咨询-", "10000001"), 0);
    const std::string link = setlnk("02170330", "AAClzik", "玩家 one", "咨询-", "10000001");
    EXPECT_EQ(link, "http://" + host + "/service/chat?uid=10000001&name=%E7%8E%A9%E5%AE%B6%20one");
    // The chat page is the portal's.
    EXPECT_NE(Body(link.substr(link.find("/service"))).find("DialogBoxTopInfo"), std::string::npos);

    // Another player's message is not ours; ours comes through once.
    EXPECT_EQ(Body("/__control/service/message?uid=20000002&text=other"), "ok\n");
    EXPECT_EQ(Body("/__control/service/message?uid=10000001&text=hello"), "ok\n");
    {
        std::unique_lock lock(g_mutex);
        ASSERT_TRUE(g_changed.wait_for(lock, 10s, [] { return !g_notified.empty(); }));
        EXPECT_EQ(g_notified, std::vector<std::string>{link});
    }
    EXPECT_EQ(Body("/service/messages?uid=20000002"), "other\n");

    // Unloading ends the worker: no thread of the plug-in is left.
    ASSERT_EQ(dlclose(library), 0);
    EXPECT_EQ(ThreadsOfThisProcess(), threads_before);
}

}  // namespace
}  // namespace zelvane
