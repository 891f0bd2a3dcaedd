#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "net/HttpClient.h"

namespace zelvane {

// The customer-service data entries 1, 2 and 3 that the heartbeat reports.
struct HeartbeatData {
    std::string user_id;  // "userid"
    std::string game_id;  // "g_id"
    std::string f_id;     // "f_id"
};

// Tells the portal once a minute that the player is present. The first report
// goes out as soon as the worker is constructed; each later one a pause after
// an answer containing "1". Any other answer, or any failed request, ends the
// reporting for good. Clearing the shared heartbeat flag ends it at the next
// wake-up; a stop (or the destructor) ends it at once, cutting short a pause
// or a request under way, after which the worker reads nothing of its owner.
//
// The worker keeps its own copies of the data. The flag belongs to the owner
// and must outlive the worker: declare it before the worker, since the
// destructor joins the thread.
class HeartbeatWorker {
public:
    static constexpr std::chrono::milliseconds kDefaultPause{60'000};
    // The portal answers a report with a short text holding "1"; even with a
    // page of markup round it, that is far below this. A longer answer counts
    // as a failed report.
    static constexpr size_t kMaxAnswerBytes = 64 * 1024;

    // The wait between an answer and the next report, run on the worker's
    // thread. It returns false when a stop cut it short; it must end soon
    // after `stop` is requested.
    using Pause = std::function<bool(const std::stop_token& stop)>;
    // A pause of `length` that a stop cuts short.
    static Pause TimedPause(std::chrono::milliseconds length);

    // Called on the worker's thread as its last act, once Ended() is true: an
    // owner learns there that it may let go of the worker. It must only queue
    // work for another thread.
    using EndNotice = std::function<void()>;

    // `portal_host` is "host" or "host:port" of the portal's main web host.
    HeartbeatWorker(std::string_view portal_host, HeartbeatData data,
                    const std::atomic<int>& heartbeat,
                    std::chrono::milliseconds pause = kDefaultPause, HttpClientOptions http = {},
                    EndNotice ended = {});
    // The same with a pause of the caller's making, for instance one whose end
    // a test decides.
    HeartbeatWorker(std::string_view portal_host, HeartbeatData data,
                    const std::atomic<int>& heartbeat, Pause pause, HttpClientOptions http = {},
                    EndNotice ended = {});
    ~HeartbeatWorker();
    HeartbeatWorker(const HeartbeatWorker&) = delete;
    HeartbeatWorker& operator=(const HeartbeatWorker&) = delete;

    void RequestStop();
    // Waits until the worker has ended, by itself or after a stop. Call it
    // from one thread only.
    void Join();
    // The worker has sent its last report and its thread is at its end, so a
    // Join or the destructor returns at once.
    bool Ended() const { return m_ended.load(); }

    // The report address: http, the host, then the query with each value
    // percent-encoded, however long the values are.
    static std::string RequestUrl(std::string_view portal_host, const HeartbeatData& data);

private:
    // Reports, then marks the worker ended and tells the owner.
    void Run(std::stop_token stop);
    // Sends reports until the portal, the flag or a stop ends them.
    void Report(const std::stop_token& stop) const;
    // One report: true when the portal's answer says to go on.
    bool Beat(CHttpClient& client, const std::stop_token& stop) const;

    const std::string m_url;
    const std::atomic<int>& m_heartbeat;
    const Pause m_pause;
    const HttpClientOptions m_http;
    const EndNotice m_endNotice;
    std::atomic<bool> m_ended{false};
    // Last, so that everything above exists before the thread starts.
    std::jthread m_thread;
};

// The options of the heartbeat's client: the caller's, with the answer held to
// the heartbeat's own limit.
HttpClientOptions HeartbeatHttpOptions(HttpClientOptions http);

}  // namespace zelvane
