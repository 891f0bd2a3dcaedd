#pragma once

#include <curl/curl.h>

#include <chrono>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "net/HttpCookie.h"

namespace zelvane {

struct CurlLibrary;

// Per-client settings. The defaults are what the program runs with; tests
// shorten the time-outs and point the client at their own certificate
// authority.
struct HttpClientOptions {
    // Name resolution, TCP connect and TLS handshake together. Ten seconds is
    // long enough for a slow mobile link and short enough that a dead portal
    // host does not hold the heartbeat for minutes.
    std::chrono::milliseconds connect_timeout{std::chrono::seconds(10)};
    // A transfer slower than one byte a second for this long is given up and
    // reported as a time-out. Waiting for the answer counts, so a server that
    // accepts and never answers ends here; one that stops in the middle of a
    // body ends a few seconds later, once the bytes it did send have left
    // libcurl's averaging window. The portal answers in well under a second;
    // thirty seconds leaves room for a busy server without letting a stuck
    // one hold the worker for good.
    std::chrono::seconds stall_timeout{30};
    // Redirects are followed as a browser would, up to this many in a row,
    // except one from https to http, which ends the request as a failure.
    long max_redirects = 10;
    // The most bytes of an answer's body the client takes. A longer answer is
    // cut off where it passes the limit (or refused at once when its
    // Content-Length says it will), nothing of it is kept and the request
    // fails. The portal's answers are short texts of a few KiB at most; one
    // MiB leaves them a thousandfold room while a hostile or broken server
    // cannot make the client hold more than that. Clients that expect a
    // tiny answer set a smaller one.
    size_t max_body_bytes = 1024 * 1024;
    // File of certificate authorities to trust; empty means the system's.
    std::string ca_file;
    // Cookies the session starts with, such as the player's sign-in cookies
    // from the web engine. Each goes only where its domain, path and secure
    // flag allow, as a browser sends it.
    std::vector<HttpCookie> cookies;
};

// Fetches one http or https URL with a GET and hands back the body as UTF-8
// text. Each client is one session: one connection cache (keep-alive) and one
// in-memory cookie store shared by all of its calls and by no other client.
// Proxies come from the usual environment variables (http_proxy, https_proxy,
// all_proxy, no_proxy). Certificates and host names are always verified.
//
// Calls block, so they belong on worker threads. A client is used by one
// thread at a time.
class CHttpClient {
public:
    // Result codes of Get.
    static constexpr int kBodyRead = 0;
    // Not an http or https URL (nothing is sent), or any failure but a time-out.
    static constexpr int kFailed = 1;
    static constexpr int kTimedOut = 2;

    explicit CHttpClient(HttpClientOptions options = {});
    virtual ~CHttpClient();
    CHttpClient(const CHttpClient&) = delete;
    CHttpClient& operator=(const CHttpClient&) = delete;

    // Fetches `url` and stores the whole body of the final response in `text`,
    // whatever its status code. `text` is empty unless the result is kBodyRead.
    // A body longer than the options' max_body_bytes gives kFailed.
    // A stop requested on `stop` abandons the exchange within about a second
    // and gives kFailed, so an owner can end a worker that is waiting on a
    // slow server.
    int Get(const std::string& url, std::string& text, std::stop_token stop = {});

private:
    static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    static size_t OnBody(char* data, size_t size, size_t count, void* self);
    void ConfigureSession();
    // Sends the request and follows its redirects; the final body in `body`.
    int Follow(std::string url, std::string& body);

    HttpClientOptions m_options;
    const CurlLibrary* m_lib;
    CURL* m_curl = nullptr;
    curl_slist* m_headers = nullptr;
    // The stop token of the call under way, read by the progress callback.
    std::stop_token m_stop;
    // Where the body of the call under way goes, null between calls.
    std::string* m_body = nullptr;
};

// True for an absolute http or https URL with a host; the scheme's case does
// not matter.
bool IsHttpUrl(const std::string& url);
// True for an absolute https URL with a host.
bool IsHttpsUrl(const std::string& url);

// The body's bytes as UTF-8 text: well-formed sequences are kept as they are
// (zero bytes included), and each maximal ill-formed part is replaced by one
// U+FFFD, as browsers and the Unicode standard do.
std::string DecodeUtf8Body(std::string_view bytes);

}  // namespace zelvane
