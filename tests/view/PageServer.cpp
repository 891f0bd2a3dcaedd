#include "PageServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

namespace zelvane::testing {
namespace {

std::string GamePage() {
    char page[160];
    std::snprintf(page, sizeof page,
                  "<!doctype html><html style=\"background:#%06x\"><body></body></html>",
                  PageServer::kColour);
    return page;
}

// A TCP socket of 127.0.0.1 bound to `port` (any free one for 0), which may
// take the port over from a closed one; the port it got.
int BindPort(int& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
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

// Waits for `fd` to be readable; false once `stop` fires.
bool Readable(int fd, int stop) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stop, POLLIN, 0}};
    while (::poll(fds, 2, -1) < 0) {
        if (errno != EINTR) return false;
    }
    return (fds[1].revents & POLLIN) == 0;
}

}  // namespace

PageServer::PageServer() {
    m_server.Get("/game", [this](const httplib::Request& request, httplib::Response& response) {
        {
            std::lock_guard lock(m_mutex);
            m_lastServer = request.get_param_value("server");
        }
        ++m_hits;
        response.set_header("Cache-Control", "no-store");
        response.set_content(GamePage(), "text/html");
    });
    m_port = m_server.bind_to_any_port("127.0.0.1");
    if (m_port <= 0) throw std::runtime_error("page server could not bind");
    // Bound already: requests wait in the backlog until the loop runs.
    m_thread = std::thread([this] {
        m_server.listen_after_bind();
        m_listenReturned = true;
    });
}

PageServer::~PageServer() {
    // stop() only takes once the listen loop runs.
    while (!m_server.is_running() && !m_listenReturned) std::this_thread::yield();
    m_server.stop();
    m_thread.join();
}

std::string PageServer::GameUrl(const std::string& query) const {
    std::string url = "http://127.0.0.1:" + std::to_string(m_port) + "/game";
    return query.empty() ? url : url + "?" + query;
}

std::string PageServer::last_server() const {
    std::lock_guard lock(m_mutex);
    return m_lastServer;
}

SwitchedPageServer::SwitchedPageServer() : m_fd(BindPort(m_port)) {
    m_stop = ::eventfd(0, EFD_CLOEXEC);
    if (m_stop < 0) throw std::runtime_error("eventfd failed");
}

SwitchedPageServer::~SwitchedPageServer() {
    Down();
    ::close(m_fd);
    ::close(m_stop);
}

std::string SwitchedPageServer::GameUrl() const {
    return "http://127.0.0.1:" + std::to_string(m_port) + "/game";
}

void SwitchedPageServer::Up() {
    if (m_thread.joinable()) return;
    if (::listen(m_fd, 16) != 0) throw std::runtime_error("listen failed");
    m_thread = std::thread([this] { Serve(m_fd); });
}

void SwitchedPageServer::Down() {
    if (!m_thread.joinable()) return;
    const uint64_t one = 1;
    if (::write(m_stop, &one, sizeof one) != sizeof one) throw std::runtime_error("stop failed");
    m_thread.join();
    uint64_t count = 0;
    if (::read(m_stop, &count, sizeof count) != sizeof count) throw std::runtime_error("stop lost");
    // A bound socket that does not listen refuses connections and keeps the
    // port for the next Up().
    ::close(m_fd);
    m_fd = BindPort(m_port);
}

void SwitchedPageServer::Serve(int listen_fd) {
    const std::string page = GamePage();
    while (Readable(listen_fd, m_stop)) {
        const int client = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        // The request's head, up to its blank line.
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos && Readable(client, m_stop)) {
            const ssize_t n = ::read(client, buffer, sizeof buffer);
            if (n <= 0) break;
            request.append(buffer, static_cast<size_t>(n));
        }
        if (request.find("\r\n\r\n") != std::string::npos) {
            ++m_hits;
            const std::string response =
                "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nCache-Control: no-store\r\n"
                "Connection: close\r\nContent-Length: " +
                std::to_string(page.size()) + "\r\n\r\n" + page;
            size_t sent = 0;
            while (sent < response.size()) {
                const ssize_t n =
                    ::send(client, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<size_t>(n);
            }
        }
        ::close(client);
    }
}

}  // namespace zelvane::testing
