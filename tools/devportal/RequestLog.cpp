/*
 * Keeps the latest raw query strings for each page name, plus the heartbeat answer, behind one
 * mutex so that any thread may call any method. Record drops the oldest query past kKeptPerPage,
 * Queries hands back a copy, and Reset empties everything and restores the default answer.
 */
#include "RequestLog.h"

namespace devportal {

void RequestLog::Record(std::string_view page, std::string_view raw_query) {
    std::lock_guard lock(m_mutex);
    // The transparent std::less<> comparator lets a string_view look up the map without building a
    // string.
    auto it = m_queries.find(page);
    if (it == m_queries.end())
        it = m_queries.emplace(std::string(page), std::deque<std::string>{}).first;
    it->second.emplace_back(raw_query);
    // One push adds at most one entry, so one pop keeps the page at 1000 queries: the 1001st
    // pushes out the first.
    if (it->second.size() > kKeptPerPage) it->second.pop_front();
}

std::vector<std::string> RequestLog::Queries(std::string_view page) const {
    std::lock_guard lock(m_mutex);
    auto it = m_queries.find(page);
    if (it == m_queries.end()) return {};
    return {it->second.begin(), it->second.end()};
}

std::string RequestLog::heartbeat_answer() const {
    std::lock_guard lock(m_mutex);
    return m_heartbeatAnswer;
}

void RequestLog::set_heartbeat_answer(std::string answer) {
    std::lock_guard lock(m_mutex);
    m_heartbeatAnswer = std::move(answer);
}

void RequestLog::Reset() {
    std::lock_guard lock(m_mutex);
    m_queries.clear();
    m_heartbeatAnswer = std::string(kDefaultHeartbeatAnswer);
}

}  // namespace devportal
