#include "RequestLog.h"

namespace devportal {

void RequestLog::Record(std::string_view page, std::string_view raw_query) {
    std::lock_guard lock(mutex_);
    auto it = queries_.find(page);
    if (it == queries_.end())
        it = queries_.emplace(std::string(page), std::deque<std::string>{}).first;
    it->second.emplace_back(raw_query);
    if (it->second.size() > kKeptPerPage) it->second.pop_front();
}

std::vector<std::string> RequestLog::Queries(std::string_view page) const {
    std::lock_guard lock(mutex_);
    auto it = queries_.find(page);
    if (it == queries_.end()) return {};
    return {it->second.begin(), it->second.end()};
}

std::string RequestLog::heartbeat_answer() const {
    std::lock_guard lock(mutex_);
    return heartbeat_answer_;
}

void RequestLog::set_heartbeat_answer(std::string answer) {
    std::lock_guard lock(mutex_);
    heartbeat_answer_ = std::move(answer);
}

void RequestLog::Reset() {
    std::lock_guard lock(mutex_);
    queries_.clear();
    heartbeat_answer_ = std::string(kDefaultHeartbeatAnswer);
}

}  // namespace devportal
