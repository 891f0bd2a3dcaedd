#pragma once

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace zelvane::testing {

// A cpp-httplib server on an ephemeral port of 127.0.0.1. Add routes through
// server() before Start(); the destructor stops it.
class HttpTestServer {
public:
    explicit HttpTestServer(
        std::unique_ptr<httplib::Server> server = std::make_unique<httplib::Server>());
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    httplib::Server& server() { return *m_server; }
    void Start();
    int port() const { return m_port; }
    // "127.0.0.1:port"
    std::string Host() const;
    // "<scheme>://127.0.0.1:port<path>"
    std::string Url(std::string_view path, std::string_view scheme = "http") const;

private:
    std::unique_ptr<httplib::Server> m_server;
    int m_port = -1;
    std::atomic<bool> m_listenReturned{false};
    std::thread m_thread;
};

class RawConnection;

// A plain TCP server on 127.0.0.1 that hands each accepted connection to
// `serve`, one after the other on one thread, for peers that must misbehave
// or whose raw request bytes matter.
class RawServer {
public:
    using Serve = std::function<void(RawConnection&)>;

    explicit RawServer(Serve serve);
    ~RawServer();
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    int port() const { return m_port; }
    std::string Url(std::string_view path) const;
    int accepted() const;
    // Waits (up to ten seconds) until `count` connections have been accepted.
    bool WaitAccepted(int count) const;

private:
    void AcceptLoop();

    Serve m_serve;
    int m_listenFd = -1;
    int m_stopFd = -1;
    int m_port = -1;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    int m_accepted = 0;
    std::thread m_thread;
};

// One accepted connection of a RawServer. Every read gives up when the server
// is being destroyed.
class RawConnection {
public:
    RawConnection(int fd, int stop_fd) : m_fd(fd), m_stopFd(stop_fd) {}

    // The request line and headers up to the blank line, or what came before
    // the peer closed.
    std::string ReadHead();
    void Send(std::string_view bytes);
    // Reads and drops everything until the peer closes: a server that never
    // answers.
    void DrainUntilClosed();

private:
    // Bytes read, 0 when the peer closed or the server stops.
    size_t Read(char* buffer, size_t size);

    int m_fd;
    int m_stopFd;
};

// A port of 127.0.0.1 that is bound but not listening: connections to it are
// refused, and nothing else can take it while the object lives.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = -1;
};

// A listening socket nobody accepts on: after a client call has returned,
// HasPendingConnection() tells whether it connected.
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    int port() const { return m_port; }
    bool HasPendingConnection();

private:
    int m_fd = -1;
    int m_port = -1;
};

// Where the build put the test certificate authority and server certificates.
std::string TestCertFile(std::string_view name);

// The socket pieces the servers above are made of, for a server a test needs
// in a shape of its own.
// A TCP socket of 127.0.0.1 bound to `port`, any free one for 0; stores the
// port it got. `reuse` lets it take over a port a closed socket still holds.
int BindLoopback(int& port, int flags = 0, bool reuse = false);
// Waits until `fd` is readable: true, or false once `stop_fd` is readable.
bool AwaitReadable(int fd, int stop_fd);

}  // namespace zelvane::testing
