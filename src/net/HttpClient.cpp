#include "net/HttpClient.h"

#include <strings.h>

#include <array>
#include <new>
#include <utility>

#include "base/Text.h"
#include "net/CurlLibrary.h"

namespace zelvane {
namespace {

constexpr char kUserAgent[] =
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 2.0.50727)";

// The portal expects these three, in this order; the Accept value is not a
// typo.
constexpr std::array<const char*, 3> kRequestHeaders = {
    "Accept: *,*/*",
    "Accept-Language: zh-cn",
    "Content-Type: application/x-www-form-urlencoded",
};

// Whether `more` bytes still fit beside the `held` ones, without the sum
// wrapping round.
bool FitsBodyLimit(size_t held, size_t more, size_t limit) {
    return held <= limit && more <= limit - held;
}

}  // namespace

CHttpClient::CHttpClient(HttpClientOptions options) : m_options(std::move(options)), m_lib(Curl()) {
    if (!m_lib) return;
    m_curl = m_lib->easy_init();
    for (const char* header : kRequestHeaders) {
        curl_slist* grown = m_lib->slist_append(m_headers, header);
        if (!grown) break;
        m_headers = grown;
    }
    if (m_curl) ConfigureSession();
}

CHttpClient::~CHttpClient() {
    if (!m_lib) return;
    if (m_curl) m_lib->easy_cleanup(m_curl);
    m_lib->slist_free_all(m_headers);
}

void CHttpClient::ConfigureSession() {
    m_lib->easy_setopt(m_curl, CURLOPT_USERAGENT, kUserAgent);
    m_lib->easy_setopt(m_curl, CURLOPT_HTTPHEADER, m_headers);
    m_lib->easy_setopt(m_curl, CURLOPT_HTTPGET, 1L);
    m_lib->easy_setopt(m_curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are taken one hop at a time in Follow.
    m_lib->easy_setopt(m_curl, CURLOPT_FOLLOWLOCATION, 0L);
    // An empty name turns the cookie engine on without reading any file, so
    // cookies live exactly as long as this client.
    m_lib->easy_setopt(m_curl, CURLOPT_COOKIEFILE, "");
    const std::string lines = FormatCookieLines(m_options.cookies);
    for (size_t at = 0; at < lines.size();) {
        const size_t end = lines.find('\n', at);
        const std::string line = lines.substr(at, end - at);
        m_lib->easy_setopt(m_curl, CURLOPT_COOKIELIST, line.c_str());
        at = end + 1;
    }
    m_lib->easy_setopt(m_curl, CURLOPT_SSL_VERIFYPEER, 1L);
    m_lib->easy_setopt(m_curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!m_options.ca_file.empty())
        m_lib->easy_setopt(m_curl, CURLOPT_CAINFO, m_options.ca_file.c_str());
    m_lib->easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT_MS,
                       static_cast<long>(m_options.connect_timeout.count()));
    m_lib->easy_setopt(m_curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    m_lib->easy_setopt(m_curl, CURLOPT_LOW_SPEED_TIME,
                       static_cast<long>(m_options.stall_timeout.count()));
    // Signals cannot interrupt name resolution safely in a threaded program.
    m_lib->easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
    m_lib->easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, &CHttpClient::OnBody);
    m_lib->easy_setopt(m_curl, CURLOPT_WRITEDATA, this);
    // An answer that announces more than we take is refused before its body
    // is read; OnBody catches one that does not say its length.
    m_lib->easy_setopt(m_curl, CURLOPT_MAXFILESIZE_LARGE,
                       static_cast<curl_off_t>(m_options.max_body_bytes));
    m_lib->easy_setopt(m_curl, CURLOPT_NOPROGRESS, 0L);
    m_lib->easy_setopt(m_curl, CURLOPT_XFERINFOFUNCTION, &CHttpClient::OnProgress);
    m_lib->easy_setopt(m_curl, CURLOPT_XFERINFODATA, this);
}

int CHttpClient::Get(const std::string& url, std::string& text, std::stop_token stop) {
    text.clear();
    if (!m_curl || !m_headers || !IsHttpUrl(url)) return kFailed;
    std::string body;
    m_body = &body;
    m_stop = std::move(stop);
    int result = Follow(url, body);
    m_stop = {};
    m_body = nullptr;
    if (result == kBodyRead) text = DecodeUtf8Body(body);
    return result;
}

// Redirects are followed here rather than by libcurl, which can only allow or
// forbid a scheme for the whole chain: a chain that reached https must not
// fall back to http at a later hop either.
int CHttpClient::Follow(std::string url, std::string& body) {
    bool secure = IsHttpsUrl(url);
    for (long hops = 0;; ++hops) {
        body.clear();
        m_lib->easy_setopt(m_curl, CURLOPT_URL, url.c_str());
        CURLcode rc = m_lib->easy_perform(m_curl);
        if (rc == CURLE_OPERATION_TIMEDOUT) return kTimedOut;
        if (rc != CURLE_OK) return kFailed;
        long status = 0;
        char* location = nullptr;
        m_lib->easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &status);
        m_lib->easy_getinfo(m_curl, CURLINFO_REDIRECT_URL, &location);
        if (status < 300 || status > 399 || !location) return kBodyRead;
        if (hops >= m_options.max_redirects || m_stop.stop_requested()) return kFailed;
        std::string next = location;
        if (!IsHttpUrl(next)) return kFailed;
        const bool next_secure = IsHttpsUrl(next);
        if (secure && !next_secure) return kFailed;
        secure = next_secure;
        url = std::move(next);
    }
}

int CHttpClient::OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<CHttpClient*>(self)->m_stop.stop_requested() ? 1 : 0;
}

size_t CHttpClient::OnBody(char* data, size_t size, size_t count, void* self) {
    auto* client = static_cast<CHttpClient*>(self);
    std::string* body = client->m_body;
    const size_t bytes = size * count;
    // Returning less than we were given ends the transfer as a failure.
    if (!body || !FitsBodyLimit(body->size(), bytes, client->m_options.max_body_bytes)) return 0;
    try {
        body->append(data, bytes);
        return bytes;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

namespace {

// The scheme of an absolute http or https URL with a host, lower-cased; empty
// for anything else.
std::string HttpScheme(const std::string& url) {
    if (url.find('\0') != std::string::npos) return {};
    const CurlLibrary* lib = Curl();
    if (!lib) return {};
    CURLU* parsed = lib->url();
    if (!parsed) return {};
    std::string result;
    char* scheme = nullptr;
    char* host = nullptr;
    if (lib->url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        lib->url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        lib->url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK && *host) {
        if (strcasecmp(scheme, "http") == 0) result = "http";
        if (strcasecmp(scheme, "https") == 0) result = "https";
    }
    lib->free(scheme);
    lib->free(host);
    lib->url_cleanup(parsed);
    return result;
}

}  // namespace

bool IsHttpUrl(const std::string& url) {
    return !HttpScheme(url).empty();
}

bool IsHttpsUrl(const std::string& url) {
    return HttpScheme(url) == "https";
}

std::string DecodeUtf8Body(std::string_view bytes) {
    return ValidUtf8(bytes);
}

}  // namespace zelvane
