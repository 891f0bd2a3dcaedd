#include "PageServer.h"

#include <cstdio>
#include <stdexcept>

namespace zelvane::testing {

PageServer::PageServer() {
    server_.Get("/game", [this](const httplib::Request& request, httplib::Response& response) {
        {
            std::lock_guard lock(mutex_);
            last_server_ = request.get_param_value("server");
        }
        ++hits_;
        char page[160];
        std::snprintf(page, sizeof page,
                      "<!doctype html><html style=\"background:#%06x\"><body></body></html>",
                      kColour);
        response.set_header("Cache-Control", "no-store");
        response.set_content(page, "text/html");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("page server could not bind");
    // Bound already: requests wait in the backlog until the loop runs.
    thread_ = std::thread([this] {
        server_.listen_after_bind();
        listen_returned_ = true;
    });
}

PageServer::~PageServer() {
    // stop() only takes once the listen loop runs.
    while (!server_.is_running() && !listen_returned_) std::this_thread::yield();
    server_.stop();
    thread_.join();
}

std::string PageServer::GameUrl(const std::string& query) const {
    std::string url = "http://127.0.0.1:" + std::to_string(port_) + "/game";
    return query.empty() ? url : url + "?" + query;
}

std::string PageServer::last_server() const {
    std::lock_guard lock(mutex_);
    return last_server_;
}

}  // namespace zelvane::testing
