/*
 * Runs the heartbeat on a jthread that starts last in construction. Run calls Report, which
 * alternates Beat and the pause on one CHttpClient until a stop, a cleared flag, a failed beat or
 * a cut-short pause ends the loop; Run then sets the ended flag and calls the notice. The first
 * constructor wraps its length in TimedPause and hands over to the second. The destructor requests
 * the stop before joining, so a pause or request under way ends early and the join does not wait
 * out a whole minute.
 */
#include "net/Heartbeat.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "net/PortalEndpoints.h"

namespace zelvane {

HeartbeatWorker::HeartbeatWorker(std::string_view portal_host, HeartbeatData data,
                                 const std::atomic<int>& heartbeat, std::chrono::milliseconds pause,
                                 HttpClientOptions http, EndNotice ended)
    : HeartbeatWorker(portal_host, std::move(data), heartbeat, TimedPause(pause), std::move(http),
                      std::move(ended)) {}

HeartbeatWorker::HeartbeatWorker(std::string_view portal_host, HeartbeatData data,
                                 const std::atomic<int>& heartbeat, Pause pause,
                                 HttpClientOptions http, EndNotice ended)
    : m_url(RequestUrl(portal_host, data)),
      m_heartbeat(heartbeat),
      m_pause(std::move(pause)),
      m_http(HeartbeatHttpOptions(std::move(http))),
      m_endNotice(std::move(ended)),
      m_thread([this](std::stop_token stop) { Run(std::move(stop)); }) {}

HeartbeatWorker::~HeartbeatWorker() {
    RequestStop();
    Join();
}

void HeartbeatWorker::RequestStop() {
    m_thread.request_stop();
}

void HeartbeatWorker::Join() {
    if (m_thread.joinable()) m_thread.join();
}

std::string HeartbeatWorker::RequestUrl(std::string_view portal_host, const HeartbeatData& data) {
    return HeartbeatUrl(portal_host, data.user_id, data.game_id, data.f_id);
}

void HeartbeatWorker::Run(std::stop_token stop) {
    Report(stop);
    // This is set before the notice, so an owner that reacts to the notice already sees Ended() as
    // true.
    m_ended = true;
    if (m_endNotice) m_endNotice();
}

void HeartbeatWorker::Report(const std::stop_token& stop) const {
    CHttpClient client(m_http);
    // The stop is tested before the flag: once the owner has asked us to stop,
    // nothing of it is read any more.
    while (!stop.stop_requested() && m_heartbeat.load() != 0) {
        if (!Beat(client, stop)) return;
        if (!m_pause(stop)) return;
    }
}

bool HeartbeatWorker::Beat(CHttpClient& client, const std::stop_token& stop) const {
    // The answer lives for this one report: nothing of it is held through the
    // pause.
    std::string answer;
    // Any '1' anywhere in the body keeps reports going, so "10" or a page of markup holding a 1
    // counts too.
    return client.Get(m_url, answer, stop) == CHttpClient::kBodyRead &&
           answer.find('1') != std::string::npos;
}

HttpClientOptions HeartbeatHttpOptions(HttpClientOptions http) {
    // A caller's limit below 64 KiB is kept, while a larger one, such as the default 1 MiB,
    // becomes 64 KiB.
    http.max_body_bytes = std::min(http.max_body_bytes, HeartbeatWorker::kMaxAnswerBytes);
    return http;
}

HeartbeatWorker::Pause HeartbeatWorker::TimedPause(std::chrono::milliseconds length) {
    return [length](const std::stop_token& stop) {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        // Nothing notifies this variable and the predicate is always false, so the wait ends only
        // when the length runs out or the stop wakes it.
        wake.wait_for(lock, stop, length, [] { return false; });
        return !stop.stop_requested();
    };
}

}  // namespace zelvane
