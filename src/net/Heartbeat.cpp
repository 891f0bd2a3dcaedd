#include "net/Heartbeat.h"

#include <condition_variable>
#include <mutex>
#include <utility>

#include "net/PortalEndpoints.h"

namespace zelvane {

HeartbeatWorker::HeartbeatWorker(std::string_view portal_host, HeartbeatData data,
                                 const std::atomic<int>& heartbeat, std::chrono::milliseconds pause,
                                 HttpClientOptions http)
    : HeartbeatWorker(portal_host, std::move(data), heartbeat, TimedPause(pause), std::move(http)) {
}

HeartbeatWorker::HeartbeatWorker(std::string_view portal_host, HeartbeatData data,
                                 const std::atomic<int>& heartbeat, Pause pause,
                                 HttpClientOptions http)
    : url_(RequestUrl(portal_host, data)),
      heartbeat_(heartbeat),
      pause_(std::move(pause)),
      http_(std::move(http)),
      thread_([this](std::stop_token stop) { Run(std::move(stop)); }) {}

HeartbeatWorker::~HeartbeatWorker() {
    RequestStop();
    Join();
}

void HeartbeatWorker::RequestStop() {
    thread_.request_stop();
}

void HeartbeatWorker::Join() {
    if (thread_.joinable()) thread_.join();
}

std::string HeartbeatWorker::RequestUrl(std::string_view portal_host, const HeartbeatData& data) {
    return HeartbeatUrl(portal_host, data.user_id, data.game_id, data.f_id);
}

void HeartbeatWorker::Run(std::stop_token stop) {
    CHttpClient client(http_);
    std::string answer;
    // The stop is tested before the flag: once the owner has asked us to stop,
    // nothing of it is read any more.
    while (!stop.stop_requested() && heartbeat_.load() != 0) {
        if (client.Get(url_, answer, stop) != CHttpClient::kBodyRead) return;
        if (answer.find('1') == std::string::npos) return;
        if (!pause_(stop)) return;
    }
}

HeartbeatWorker::Pause HeartbeatWorker::TimedPause(std::chrono::milliseconds length) {
    return [length](const std::stop_token& stop) {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        wake.wait_for(lock, stop, length, [] { return false; });
        return !stop.stop_requested();
    };
}

}  // namespace zelvane
