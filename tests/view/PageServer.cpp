/*
 * Serves the one-colour game page in two ways. PageServer answers "/game" through the HTTP test
 * server's handler, which runs off the test's thread, so it counts hits atomically and keeps the
 * last "server" value under a mutex. SwitchedPageServer holds its own bound loopback socket and
 * serves raw HTTP from a thread of its own, started by Up() and ended by Down() through an
 * eventfd. Up() and Down() each do nothing when the server is already in that state.
 */
#include "PageServer.h"

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace zelvane::testing {
namespace {

// The background is kColour as six hex digits, so 0x1e90ff gives "background:#1e90ff"; 160 bytes
// hold the fixed markup and those digits.
std::string GamePage() {
    char page[160];
    std::snprintf(page, sizeof page,
                  "<!doctype html><html style=\"background:#%06x\"><body></body></html>",
                  PageServer::kColour);
    return page;
}

}  // namespace

PageServer::PageServer() {
    m_server.server().Get("/game",
                          [this](const httplib::Request& request, httplib::Response& response) {
                              {
                                  std::lock_guard lock(m_mutex);
                                  // A request without a "server" parameter stores an empty string,
                                  // since get_param_value returns one for a missing key.
                                  m_lastServer = request.get_param_value("server");
                              }
                              ++m_hits;
                              // no-store keeps each reload from being served from a cache, so
                              // every load reaches the handler and raises the count.
                              response.set_header("Cache-Control", "no-store");
                              response.set_content(GamePage(), "text/html");
                          });
    // Bound already: requests wait in the backlog until the loop runs.
    m_server.Start();
}

std::string PageServer::GameUrl(const std::string& query) const {
    const std::string url = m_server.Url("/game");
    // An empty query gives the bare URL, with no "?".
    return query.empty() ? url : url + "?" + query;
}

std::string PageServer::last_server() const {
    std::lock_guard lock(m_mutex);
    return m_lastServer;
}

// The server starts down: bound but not listening, so connections are refused until Up(). The
// eventfd starts at zero.
SwitchedPageServer::SwitchedPageServer() : m_fd(BindLoopback(m_port, 0, true)) {
    m_stop = ::eventfd(0, EFD_CLOEXEC);
    if (m_stop < 0) throw std::runtime_error("eventfd failed");
}

SwitchedPageServer::~SwitchedPageServer() {
    // Down() joins the serving thread first, so neither descriptor is closed while that thread
    // still uses it.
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
    // Writing 1 wakes the serving thread through m_stop, which Serve waits on together with the
    // listener.
    if (::write(m_stop, &one, sizeof one) != sizeof one) throw std::runtime_error("stop failed");
    m_thread.join();
    uint64_t count = 0;
    // Reading resets the eventfd's counter to zero, so the thread of the next Up() is not stopped
    // at once.
    if (::read(m_stop, &count, sizeof count) != sizeof count) throw std::runtime_error("stop lost");
    // A bound socket that does not listen refuses connections and keeps the
    // port for the next Up().
    ::close(m_fd);
    m_fd = BindLoopback(m_port, 0, true);
}

void SwitchedPageServer::Serve(int listen_fd) {
    const std::string page = GamePage();
    while (AwaitReadable(listen_fd, m_stop)) {
        const int client = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        RawConnection connection(client, m_stop);
        // Only a request whose head ends in a blank line is counted and answered; with
        // "Connection: close" and the close below, each connection carries one request.
        if (connection.ReadHead().find("\r\n\r\n") != std::string::npos) {
            ++m_hits;
            connection.Send(
                "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nCache-Control: no-store\r\n"
                "Connection: close\r\nContent-Length: " +
                std::to_string(page.size()) + "\r\n\r\n" + page);
        }
        ::close(client);
    }
}

}  // namespace zelvane::testing
