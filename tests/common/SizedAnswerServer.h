#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "common/Patience.h"
#include "common/TestServers.h"

namespace zelvane::testing {

// A server whose answer, on every path, is `size` bytes, its length announced or sent in
// chunks; it counts the bytes that went out and tells when the answer has
// ended, whole or cut off by the peer.
class SizedAnswerServer {
public:
    SizedAnswerServer(size_t size, bool announced) {
        m_server.server().Get("/.*", [this, size, announced](const auto&, httplib::Response& res) {
            auto piece = [this, size, announced](size_t offset, httplib::DataSink& sink) {
                const std::string bytes(std::min<size_t>(64 * 1024, size - offset), '1');
                if (!sink.write(bytes.data(), bytes.size())) return false;
                Count(bytes.size());
                // An announced answer ends with its length; chunks end with
                // the last one.
                if (!announced && offset + bytes.size() == size) sink.done();
                return true;
            };
            auto ended = [this](bool) { End(); };
            if (announced) {
                res.set_content_provider(
                    size, "text/plain",
                    [piece](size_t offset, size_t, httplib::DataSink& sink) {
                        return piece(offset, sink);
                    },
                    ended);
            } else {
                res.set_chunked_content_provider("text/plain", piece, ended);
            }
        });
        m_server.Start();
    }

    std::string Url(std::string_view path = "/") const { return m_server.Url(path); }
    std::string Host() const { return m_server.Host(); }

    // The bytes that went out, once the answer has ended; none when it has
    // not within ten seconds.
    std::optional<size_t> WaitSent() {
        std::unique_lock lock(m_mutex);
        if (!m_changed.wait_for(lock, Patient(std::chrono::seconds(10)),
                                [this] { return m_ended; })) {
            return std::nullopt;
        }
        return m_sent;
    }

private:
    void Count(size_t bytes) {
        std::lock_guard lock(m_mutex);
        m_sent += bytes;
    }
    void End() {
        std::lock_guard lock(m_mutex);
        m_ended = true;
        m_changed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    size_t m_sent = 0;
    bool m_ended = false;
    // Last: its handler uses the members above, so it must stop first.
    HttpTestServer m_server;
};

}  // namespace zelvane::testing
