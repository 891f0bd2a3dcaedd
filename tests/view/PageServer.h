#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "common/TestServers.h"

namespace zelvane::testing {

// The game page on 127.0.0.1: a page of one colour at "/game" that counts its
// requests and keeps the last "server" query value.
class PageServer {
public:
    static constexpr uint32_t kColour = 0x1e90ff;

    PageServer();

    // "http://127.0.0.1:<port>/game" and the query, as given.
    std::string GameUrl(const std::string& query = "") const;
    int hits() const { return m_hits; }
    std::string last_server() const;

private:
    std::atomic<int> m_hits{0};
    mutable std::mutex m_mutex;
    std::string m_lastServer;
    // Last: its handler uses the members above, so it must stop first.
    HttpTestServer m_server;
};

// A game server on a port of 127.0.0.1 that stays the same while the test
// takes the server down and brings it back. Down, the port is held but
// refuses every connection, as a server that is not running does. It serves
// the page of PageServer at any path, one request per connection.
class SwitchedPageServer {
public:
    SwitchedPageServer();  // down
    ~SwitchedPageServer();
    SwitchedPageServer(const SwitchedPageServer&) = delete;
    SwitchedPageServer& operator=(const SwitchedPageServer&) = delete;

    std::string GameUrl() const;
    void Up();
    void Down();
    int hits() const { return m_hits; }

private:
    void Serve(int listen_fd);

    int m_port = 0;
    int m_fd = -1;    // bound; listening while up
    int m_stop = -1;  // an eventfd that ends the serving thread
    std::thread m_thread;
    std::atomic<int> m_hits{0};
};

}  // namespace zelvane::testing
