// Ostrelsvc.so: our own customer-service plug-in, built against the published
// interface (service/ostrelsvc.h). It talks to the customer-service server of
// the local portal (tools/devportal):
//   GET BASE/service/messages?uid=USERID  the agent's waiting messages
//   BASE/service/chat?uid=USERID&name=ACCOUNT  the chat page
// where BASE is "https://host[:port]" for a host setting that begins with
// "https://", and "http://host[:port]" for any other. A worker thread of its
// own polls for messages and calls the client's notify callback with the chat
// page's address when one came in. The worker runs from init until the client
// stops listening (ongetlok(NULL)), the library is unloaded or the process
// exits.
#include <curl/curl.h>

#include <strings.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "service/ostrelsvc.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace std::chrono_literals;

// How often the server is asked; a message shows within this long.
constexpr auto kPollEvery = 2s;
// The poll only asks whether the answer is empty, and the server's answer is
// a few short message texts. Past this the server is broken or hostile: the
// transfer is dropped, and counts as no message.
constexpr size_t kMaxPollAnswer = 64 * 1024;

// "https://host" and "http://host" as they are; a bare "host" is http.
std::string ServiceBase(std::string host) {
    while (!host.empty() && host.back() == '/') host.pop_back();
    constexpr std::string_view kHttps = "https://", kHttp = "http://";
    if (strncasecmp(host.c_str(), kHttps.data(), kHttps.size()) == 0) {
        return "https://" + host.substr(kHttps.size());
    }
    if (strncasecmp(host.c_str(), kHttp.data(), kHttp.size()) == 0) {
        return "http://" + host.substr(kHttp.size());
    }
    return "http://" + host;
}

std::string Encode(const std::string& value) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

class Service {
public:
    ~Service() { End(); }

    // Starts the worker, or lets the running one poll for the new player.
    bool Init(const char* host, const char* user_id) {
        std::lock_guard life(m_lifeMutex);
        {
            std::lock_guard lock(m_mutex);
            m_base = ServiceBase(host ? host : "");
            m_userId = user_id ? user_id : "";
            if (host && *host && m_worker.joinable() && !m_stop) return true;
        }
        // Without a host there is nothing to ask: a worker of an earlier
        // player's host must not go on asking an address without one.
        if (!host || !*host) {
            RequestStop();
            return false;
        }
        // One told to stop may still be winding down a request: it is gone
        // before the next one starts, so there is never more than one.
        if (m_worker.joinable()) m_worker.join();
        m_stop = false;
        m_worker = std::jthread([this] { Poll(); });
        return true;
    }

    // A null callback: the client no longer listens. The worker is told to
    // stop without waiting for it, since the client's user-interface thread
    // is calling; once this returns it never calls back.
    void SetNotify(ostrelsvc_notify_fn notify) {
        std::lock_guard life(m_lifeMutex);
        {
            std::lock_guard calling(m_notifyMutex);
            m_notify = notify;
        }
        if (!notify) RequestStop();
    }

    void SetAccount(const char* account) {
        std::lock_guard lock(m_mutex);
        if (account) m_account = account;
    }

    // The link for the calling thread, kept until its next call. No
    // thread_local: its destructors would keep the library from unloading.
    const char* ChatLinkFor(std::thread::id caller) {
        std::lock_guard lock(m_mutex);
        std::string& link = m_links[caller];
        link = ChatLinkLocked();
        return link.c_str();
    }

    // Ends the worker and waits for it; a request under way is abandoned.
    void End() {
        std::lock_guard life(m_lifeMutex);
        RequestStop();
        if (m_worker.joinable()) m_worker.join();
    }

private:
    void RequestStop() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
    }

    std::string ChatLinkLocked() const {
        return m_base + "/service/chat?uid=" + Encode(m_userId) + "&name=" + Encode(m_account);
    }

    static size_t Collect(char* data, size_t size, size_t count, void* out) {
        auto* body = static_cast<std::string*>(out);
        const size_t bytes = size * count;
        // Less than we were given ends the transfer as a failure.
        if (bytes > kMaxPollAnswer - body->size()) return 0;
        body->append(data, bytes);
        return bytes;
    }

    static int Progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<Service*>(self)->m_stop ? 1 : 0;
    }

    // Tells the client, unless it stopped listening meanwhile.
    void Notify(const std::string& link) {
        std::lock_guard calling(m_notifyMutex);
        if (m_notify && !m_stop) m_notify(link.c_str());
    }

    void Poll() {
        CURL* curl = curl_easy_init();
        if (!curl) return;
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 5L);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Service::Collect);
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxPollAnswer));
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Service::Progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        std::unique_lock lock(m_mutex);
        while (!m_stop) {
            const std::string url = m_base + "/service/messages?uid=" + Encode(m_userId);
            const std::string link = ChatLinkLocked();
            lock.unlock();
            if (HasMessage(curl, url)) Notify(link);
            lock.lock();
            m_wake.wait_for(lock, kPollEvery, [this] { return m_stop.load(); });
        }
        lock.unlock();
        curl_easy_cleanup(curl);
    }

    // One poll: true when the server holds a message. Its answer lives for
    // this poll only.
    bool HasMessage(CURL* curl, const std::string& url) {
        std::string body;
        long status = 0;
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        if (curl_easy_perform(curl) == CURLE_OK) {
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        }
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
        return status == 200 && !body.empty();
    }

    // Orders init, ongetlok and the end, which start and stop the worker.
    std::mutex m_lifeMutex;
    // Held while the client's callback is called, and while it is replaced.
    std::mutex m_notifyMutex;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::atomic<bool> m_stop{false};
    ostrelsvc_notify_fn m_notify = nullptr;
    std::string m_base, m_userId, m_account;
    std::map<std::thread::id, std::string> m_links;
    std::jthread m_worker;
};

std::unique_ptr<Service> g_service;

Service& TheService() {
    // Made on first use, ended by the destructor function below: a static
    // object would end only after the client's own state, too late to stop
    // the worker calling into it.
    static std::once_flag once;
    std::call_once(once, [] { g_service = std::make_unique<Service>(); });
    return *g_service;
}

// Runs when the library is unloaded and when the process exits, before the
// client's own state goes (the plug-in was loaded after it): the worker ends
// and never calls back again.
__attribute__((destructor)) void EndService() {
    if (!g_service) return;
    g_service->End();
    // Unloading must not leave the service's memory behind, unreachable.
    g_service.reset();
}

}  // namespace

EXPORT unsigned char init(const char* host, const char*, const char*, const char* d1, const char*,
                          const char*, const char*, const char*, const char*, const char*) {
    return TheService().Init(host, d1) ? 1 : 0;
}

EXPORT void ongetlok(ostrelsvc_notify_fn notify) {
    TheService().SetNotify(notify);
}

EXPORT unsigned char setacc(const char*, const char*, const char*, const char* d1) {
    return d1 && *d1 ? 1 : 0;
}

EXPORT const char* setlnk(const char*, const char*, const char* d0, const char*, const char*) {
    Service& service = TheService();
    service.SetAccount(d0);
    return service.ChatLinkFor(std::this_thread::get_id());
}
