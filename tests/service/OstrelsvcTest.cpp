#include <dlfcn.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/Patience.h"
#include "common/SizedAnswerServer.h"
#include "common/TestServers.h"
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

// Waits up to ten seconds for the process to run `count` threads: a thread's
// end is not an event a test can wait on.
bool WaitForThreads(int count) {
    const auto give_up = std::chrono::steady_clock::now() + 10s;
    while (ThreadsOfThisProcess() != count) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

std::vector<std::string> Notified() {
    std::lock_guard lock(g_mutex);
    return g_notified;
}

// Our plug-in, loaded for one test and unloaded after it, which ends its
// worker whatever the test did.
struct LoadedPlugin {
    LoadedPlugin() {
        std::lock_guard lock(g_mutex);
        g_notified.clear();
    }
    ~LoadedPlugin() {
        if (library) dlclose(library);
    }
    bool Init(const std::string& host) const {
        return init(host.c_str(), "02170330", "AAClzik", "10000001", "vip3", "qzta", "Velmira", "1",
                    "星辉一区", "cs") != 0;
    }

    void* library = dlopen(ZELVANE_OSTRELSVC, RTLD_NOW | RTLD_LOCAL);
    ostrelsvc_init_fn init = reinterpret_cast<ostrelsvc_init_fn>(dlsym(library, "init"));
    ostrelsvc_ongetlok_fn ongetlok =
        reinterpret_cast<ostrelsvc_ongetlok_fn>(dlsym(library, "ongetlok"));
    ostrelsvc_setlnk_fn setlnk = reinterpret_cast<ostrelsvc_setlnk_fn>(dlsym(library, "setlnk"));
};

// A service that counts the polls and never has a message.
class CountingService {
public:
    CountingService() {
        m_server.server().Get("/service/messages", [this](const auto&, auto&) {
            std::lock_guard lock(m_mutex);
            ++m_polls;
            m_changed.notify_all();
        });
        m_server.Start();
        // Once it has answered, the server's own threads are all up.
        httplib::Client("127.0.0.1", m_server.port()).Get("/");
    }
    std::string Host() const { return m_server.Host(); }
    int polls() {
        std::lock_guard lock(m_mutex);
        return m_polls;
    }
    bool WaitPolls(int count) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, zelvane::testing::Patient(10s),
                                  [&] { return m_polls >= count; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_polls = 0;
    testing::HttpTestServer m_server;
};

// Once the game window closes the plug-in has no one to tell: it stops asking
// the server, and the next init starts it again.
TEST(OstrelsvcClient, StopsPollingWhenTheClientStopsListening) {
    CountingService service;
    const int threads_before = ThreadsOfThisProcess();
    LoadedPlugin plugin;
    ASSERT_TRUE(plugin.library && plugin.init && plugin.ongetlok) << dlerror();
    ASSERT_TRUE(plugin.Init(service.Host()));
    plugin.ongetlok(&RecordNotify);
    ASSERT_TRUE(service.WaitPolls(1));

    plugin.ongetlok(nullptr);
    // The worker ends, so no poll can follow.
    ASSERT_TRUE(WaitForThreads(threads_before));
    const int polls = service.polls();

    ASSERT_TRUE(plugin.Init(service.Host()));
    plugin.ongetlok(&RecordNotify);
    EXPECT_TRUE(service.WaitPolls(polls + 1));
    EXPECT_EQ(ThreadsOfThisProcess(), threads_before + 1);
    // A second init while it polls starts no second worker.
    ASSERT_TRUE(plugin.Init(service.Host()));
    EXPECT_EQ(ThreadsOfThisProcess(), threads_before + 1);
    // One without a host is refused, and the worker of the last host ends
    // rather than asking an address that names none.
    EXPECT_FALSE(plugin.Init(""));
    EXPECT_TRUE(WaitForThreads(threads_before));
    EXPECT_TRUE(Notified().empty());
}

// The first bytes of the first connection to a port of 127.0.0.1, whatever
// they are; empty when none come within ten seconds.
class FirstBytesListener {
public:
    FirstBytesListener() {
        m_fd = testing::BindLoopback(m_port);
        ::listen(m_fd, 4);
    }
    ~FirstBytesListener() {
        if (m_peer >= 0) ::close(m_peer);
        ::close(m_fd);
    }
    int port() const { return m_port; }
    std::string Take() {
        if (!Readable(m_fd)) return {};
        m_peer = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (m_peer < 0 || !Readable(m_peer)) return {};
        char buffer[4096];
        const ssize_t n = ::recv(m_peer, buffer, sizeof buffer, 0);
        return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
    }

private:
    static bool Readable(int fd) {
        pollfd wait{fd, POLLIN, 0};
        return ::poll(&wait, 1, 10000) == 1;
    }
    int m_fd = -1;
    int m_peer = -1;
    int m_port = 0;
};

// An "https://" host setting makes both the poll and the chat link https:
// the poll's first bytes are a TLS handshake, not an http request line.
TEST(OstrelsvcClient, AnHttpsHostIsAskedOverHttps) {
    FirstBytesListener service;
    const std::string host = "127.0.0.1:" + std::to_string(service.port());
    LoadedPlugin plugin;
    ASSERT_TRUE(plugin.library && plugin.init && plugin.ongetlok && plugin.setlnk) << dlerror();
    ASSERT_TRUE(plugin.Init("https://" + host));
    EXPECT_EQ(std::string(plugin.setlnk("02170330", "AAClzik", "one", "咨询-", "10000001")),
              "https://" + host + "/service/chat?uid=10000001&name=one");
    const std::string hello = service.Take();
    plugin.ongetlok(nullptr);
    ASSERT_GE(hello.size(), 2u);
    // A TLS handshake record.
    EXPECT_EQ(hello.substr(0, 2), "\x16\x03");

    // Any other host stays http.
    EXPECT_TRUE(plugin.Init("127.0.0.1:1"));
    plugin.ongetlok(nullptr);
    EXPECT_EQ(std::string(plugin.setlnk("02170330", "AAClzik", "one", "咨询-", "10000001")),
              "http://127.0.0.1:1/service/chat?uid=10000001&name=one");
}

// A hostile service's endless answer is dropped as soon as it passes the
// plug-in's limit: it is no message, and the server gets only a small part of
// it out (what the sockets' buffers take).
TEST(OstrelsvcClient, DropsAnOversizedPollAnswerEarly) {
    constexpr size_t kHuge = 64u * 1024 * 1024;
    for (bool announced : {false, true}) {
        SCOPED_TRACE(announced ? "announced" : "chunked");
        testing::SizedAnswerServer service(kHuge, announced);
        LoadedPlugin plugin;
        ASSERT_TRUE(plugin.library && plugin.init && plugin.ongetlok) << dlerror();
        ASSERT_TRUE(plugin.Init(service.Host()));
        plugin.ongetlok(&RecordNotify);
        const std::optional<size_t> sent = service.WaitSent();
        ASSERT_TRUE(sent.has_value());
        EXPECT_LT(*sent, kHuge / 4) << *sent;
        plugin.ongetlok(nullptr);
        EXPECT_TRUE(Notified().empty());
    }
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
        ASSERT_TRUE(g_changed.wait_for(lock, zelvane::testing::Patient(10s),
                                       [] { return !g_notified.empty(); }));
        EXPECT_EQ(g_notified, std::vector<std::string>{link});
    }
    EXPECT_EQ(Body("/service/messages?uid=20000002"), "other\n");

    // Unloading ends the worker: no thread of the plug-in is left.
    ASSERT_EQ(dlclose(library), 0);
    EXPECT_EQ(ThreadsOfThisProcess(), threads_before);
}

}  // namespace
}  // namespace zelvane
