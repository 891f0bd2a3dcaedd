#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace devportal {

// What the portal has been asked, kept per page name, and the answer its
// heartbeat gives. Requests arrive on the server's worker threads; tests read
// and change the state through the control addresses.
class RequestLog {
public:
    static constexpr std::string_view kDefaultHeartbeatAnswer = "1";
    // A client left running for days must not grow the log without bound.
    static constexpr std::size_t kKeptPerPage = 1000;

    void Record(std::string_view page, std::string_view raw_query);
    // The raw query strings `page` received, oldest first.
    std::vector<std::string> Queries(std::string_view page) const;

    std::string heartbeat_answer() const;
    void set_heartbeat_answer(std::string answer);

    // Forgets every request and restores the heartbeat's answer.
    void Reset();

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::deque<std::string>, std::less<>> m_queries;
    std::string m_heartbeatAnswer{kDefaultHeartbeatAnswer};
};

}  // namespace devportal
