/*
 * Builds loopback test servers: an HttpTestServer that runs a cpp-httplib server on a thread of
 * its own, a RawServer that accepts on a thread and hands each connection to a callback, and
 * sockets that refuse or never accept. BindLoopback and AwaitReadable underlie them. The eventfd
 * stop descriptor shared by a RawServer and its RawConnections makes every blocked wait return
 * once destruction begins. A file-scope gtest environment clears proxy variables before any test
 * runs.
 */
#include "common/TestServers.h"
#include "common/Patience.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace zelvane::testing {
namespace {

// Proxy variables of the machine running the tests would send the requests
// for 127.0.0.1 elsewhere; the tests that need a proxy set their own.
class NoProxyEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "no_proxy", "HTTP_PROXY",
                                 "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY"}) {
            ::unsetenv(name);
        }
    }
};
// Registering from a static initializer lets gtest run SetUp before the first test, without each
// test program asking for it.
[[maybe_unused]] ::testing::Environment* const kNoProxy =
    ::testing::AddGlobalTestEnvironment(new NoProxyEnvironment);

}  // namespace

int BindLoopback(int& port, int flags, bool reuse) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | flags, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    if (reuse) {
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // With port 0 the kernel picks a free port, which getsockname reads back into addr so the
    // caller learns it.
    addr.sin_port = htons(static_cast<uint16_t>(port));
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(fd);
        throw std::runtime_error("bind failed");
    }
    port = ntohs(addr.sin_port);
    return fd;
}

bool AwaitReadable(int fd, int stop_fd) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
    // A timeout of -1 waits without end. A signal interruption is retried; any other poll failure
    // reads as a stop.
    while (::poll(fds, 2, -1) < 0) {
        if (errno != EINTR) return false;
    }
    // Stop wins: when both descriptors are readable, the answer is still false.
    return (fds[1].revents & POLLIN) == 0;
}

HttpTestServer::HttpTestServer(std::unique_ptr<httplib::Server> server)
    : m_server(std::move(server)) {
    if (!m_server->is_valid()) throw std::runtime_error("test server is not valid");
    // Keep-alive connections of a client that is already gone must not hold
    // the server's stop for long.
    m_server->set_keep_alive_timeout(1);
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0) throw std::runtime_error("test server could not bind");
}

HttpTestServer::~HttpTestServer() {
    if (!m_thread.joinable()) return;
    // stop() only works once the listen loop runs; it may not have begun yet.
    while (!m_server->is_running() && !m_listenReturned) std::this_thread::yield();
    m_server->stop();
    m_thread.join();
}

void HttpTestServer::Start() {
    m_thread = std::thread([this] {
        m_server->listen_after_bind();
        m_listenReturned = true;
    });
}

std::string HttpTestServer::Host() const {
    return "127.0.0.1:" + std::to_string(m_port);
}

std::string HttpTestServer::Url(std::string_view path, std::string_view scheme) const {
    return std::string(scheme) + "://" + Host() + std::string(path);
}

RawServer::RawServer(Serve serve) : m_serve(std::move(serve)) {
    m_port = 0;
    m_listenFd = BindLoopback(m_port);
    m_stopFd = ::eventfd(0, EFD_CLOEXEC);
    if (::listen(m_listenFd, 16) != 0 || m_stopFd < 0) throw std::runtime_error("listen failed");
    m_thread = std::thread([this] { AcceptLoop(); });
}

RawServer::~RawServer() {
    uint64_t one = 1;
    (void)::write(m_stopFd, &one, sizeof one);
    m_thread.join();
    ::close(m_listenFd);
    ::close(m_stopFd);
}

std::string RawServer::Url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + std::string(path);
}

int RawServer::accepted() const {
    std::lock_guard lock(m_mutex);
    return m_accepted;
}

bool RawServer::WaitAccepted(int count) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, Patient(std::chrono::seconds(10)),
                              [&] { return m_accepted >= count; });
}

void RawServer::AcceptLoop() {
    while (AwaitReadable(m_listenFd, m_stopFd)) {
        int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        // A failed accept goes back to waiting rather than ending the loop.
        if (fd < 0) continue;
        {
            std::lock_guard lock(m_mutex);
            ++m_accepted;
        }
        m_changed.notify_all();
        RawConnection connection(fd, m_stopFd);
        // serve runs on the accept thread, so the next connection waits in the backlog of 16 until
        // this one returns and its socket is closed.
        m_serve(connection);
        ::close(fd);
    }
}

size_t RawConnection::Read(char* buffer, size_t size) {
    if (!AwaitReadable(m_fd, m_stopFd)) return 0;
    ssize_t n = ::recv(m_fd, buffer, size, 0);
    // An error and an orderly close both read as 0, which ends ReadHead and DrainUntilClosed
    // alike.
    return n > 0 ? static_cast<size_t>(n) : 0;
}

std::string RawConnection::ReadHead() {
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
        size_t n = Read(buffer, sizeof buffer);
        if (n == 0) break;
        head.append(buffer, n);
    }
    return head;
}

void RawConnection::Send(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE. Sending
        // then stops silently and leaves the rest unsent.
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

void RawConnection::DrainUntilClosed() {
    char buffer[4096];
    while (Read(buffer, sizeof buffer) > 0) {
    }
}

RefusingPort::RefusingPort() {
    m_port = 0;
    m_fd = BindLoopback(m_port);
}

RefusingPort::~RefusingPort() {
    ::close(m_fd);
}

SilentListener::SilentListener() {
    m_port = 0;
    // Non-blocking, so the accept in HasPendingConnection returns at once with an error when no
    // connection is queued, instead of blocking.
    m_fd = BindLoopback(m_port, SOCK_NONBLOCK);
    if (::listen(m_fd, 16) != 0) throw std::runtime_error("listen failed");
}

SilentListener::~SilentListener() {
    ::close(m_fd);
}

bool SilentListener::HasPendingConnection() {
    int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

std::string TestCertFile(std::string_view name) {
    return std::string(ZELVANE_TEST_CERTS) + "/" + std::string(name);
}

}  // namespace zelvane::testing
