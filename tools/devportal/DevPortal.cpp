#include "DevPortal.h"

#include <chrono>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <vector>

#include "Assets.h"
#include "PageText.h"

namespace devportal {
namespace {

constexpr std::string_view kHtml = "text/html; charset=utf-8";
constexpr std::string_view kText = "text/plain; charset=utf-8";
constexpr std::string_view kJson = "application/json; charset=utf-8";
constexpr std::string_view kControlPrefix = "/__control/";

struct Param {
    std::string_view name;
    // Given to the page when the query lacks the value; a value that is
    // present but empty stays empty, so tests can send empty fields.
    std::string_view fallback;
};

struct Page {
    std::string_view name;  // in the request log and /__control/requests
    std::string_view file;  // under pages/
    std::vector<Param> params;
};

const Page kSignIn{"signin", "signin.html", {{"uid", ""}, {"suid", ""}}};
const Page kPlay{"play", "play.html", {{"server", "1"}, {"name", "星辉一区"}, {"uid", ""}}};
const Page kPay{"pay", "pay.html", {{"uid", ""}, {"account", ""}}};
const Page kPayHome{"payhome", "payhome.html", {{"g", ""}}};
const Page kBind{"bind", "bind.html", {{"game", ""}}};
const Page kChat{"chat",
                 "chat.html",
                 {{"uid", ""},
                  {"name", ""},
                  {"agent", "小薇"},
                  {"status", "在线"},
                  {"sig", "有问必答，全天为您服务"}}};
const Page kHelp{"help", "help.html", {}};
const Page kIndex{"index", "index.html", {}};
const Page kNotFound{"notfound", "notfound.html", {}};
const Page kHeartbeat{"heartbeat", "", {}};
// The customer-service server's message queue, polled by the plug-in.
const Page kServiceMessages{"service", "", {}};

// Paths as the client and the pages write them; a trailing slash is optional.
struct Route {
    std::string_view path;
    const Page* page;
};
const Route kRoutes[] = {
    {"/game/s/qzta", &kSignIn},
    {"/game/s/jihuo", &kBind},
    {"/play", &kPlay},
    {"/pay", &kPay},
    {"/service/chat", &kChat},
    {"/help", &kHelp},
    {"/service/messages", &kServiceMessages},
};

std::string_view WithoutTrailingSlashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return path;
}

std::string_view RawQuery(const httplib::Request& req) {
    std::string_view target = req.target;
    size_t mark = target.find('?');
    return mark == std::string_view::npos ? std::string_view{} : target.substr(mark + 1);
}

std::string QueryValue(const httplib::Request& req, const std::string& name) {
    return req.has_param(name) ? req.get_param_value(name) : std::string{};
}

// The root serves three things on the real hosts: the heartbeat on the main
// web host, the pay landing page on the pay host, and a plain index here.
const Page& RootPage(const httplib::Request& req) {
    if (QueryValue(req, "m") == "game" && QueryValue(req, "c") == "heartbeat") return kHeartbeat;
    if (req.has_param("g")) return kPayHome;
    return kIndex;
}

const Page& FindPage(const httplib::Request& req) {
    std::string_view path = WithoutTrailingSlashes(req.path);
    if (path == "/") return RootPage(req);
    for (const Route& route : kRoutes) {
        if (route.path == path) return *route.page;
    }
    return kNotFound;
}

std::string RequestsAsJson(const std::vector<std::string>& queries) {
    std::string out = "[";
    for (size_t i = 0; i < queries.size(); ++i) {
        out += i == 0 ? "\n{" : ",\n{";
        bool first = true;
        for (const auto& [key, value] : ParseQuery(queries[i])) {
            out += first ? "" : ",";
            out += JsonString(key) + ":" + JsonString(value);
            first = false;
        }
        out += "}";
    }
    out += queries.empty() ? "]\n" : "\n]\n";
    return out;
}

}  // namespace

DevPortal::DevPortal() {
    // Browsers keep idle connections open; a short keep-alive lets a stop
    // finish at once instead of waiting on them.
    m_server.set_keep_alive_timeout(1);
    // The client runs several web views at once (portal area, game, pop-ups)
    // plus the heartbeat; room for all of them and their parallel fetches.
    // The server takes the queue it is handed and deletes it itself.
    m_server.new_task_queue = [] { return std::make_unique<httplib::ThreadPool>(16).release(); };
    auto handle = [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); };
    m_server.Get(".*", handle);
    m_server.Post(".*", handle);
    m_server.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr error) {
            std::string what = "devportal: internal error";
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                what += std::string(": ") + e.what();
            } catch (...) {
            }
            res.status = 500;
            res.set_content(what + "\n", std::string(kText));
        });
}

int DevPortal::Bind(int port) {
    m_port = port == 0 ? m_server.bind_to_any_port("127.0.0.1")
                       : (m_server.bind_to_port("127.0.0.1", port) ? port : -1);
    if (m_port <= 0) m_port = -1;
    return m_port;
}

bool DevPortal::Serve() {
    {
        std::lock_guard lock(m_runMutex);
        if (m_port < 0) return false;
        if (m_stopRequested) return true;
        m_serving = true;
    }
    bool ok = m_server.listen_after_bind();
    std::lock_guard lock(m_runMutex);
    m_serving = false;
    return ok;
}

void DevPortal::Stop() {
    {
        std::lock_guard lock(m_runMutex);
        m_stopRequested = true;
        if (!m_serving) return;
    }
    // The server ignores stop() until its accept loop has begun, which
    // follows Serve()'s flag within moments.
    while (!m_server.is_running()) {
        {
            std::lock_guard lock(m_runMutex);
            if (!m_serving) return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    m_server.stop();
}

std::string DevPortal::Origin(const httplib::Request& req) const {
    std::string host = req.get_header_value("Host");
    if (!IsPlainHost(host)) host = "127.0.0.1:" + std::to_string(m_port);
    return "http://" + host;
}

void DevPortal::QueueAgentMessage(const std::string& uid, std::string text) {
    // One message a line: line breaks in the text would split it.
    for (char& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    std::lock_guard lock(m_agentMutex);
    m_agentMessages[uid].push_back(std::move(text));
}

std::string DevPortal::TakeAgentMessages(const std::string& uid) {
    std::lock_guard lock(m_agentMutex);
    std::string lines;
    for (const std::string& who : {uid, std::string()}) {
        auto it = m_agentMessages.find(who);
        if (it == m_agentMessages.end()) continue;
        for (const std::string& text : it->second) lines += text + "\n";
        m_agentMessages.erase(it);
    }
    return lines;
}

void DevPortal::Handle(const httplib::Request& req, httplib::Response& res) {
    if (req.path.starts_with(kControlPrefix)) {
        HandleControl(req, res);
        return;
    }
    const Page& page = FindPage(req);
    m_log.Record(page.name, RawQuery(req));
    if (&page == &kHeartbeat) {
        res.set_content(m_log.heartbeat_answer(), std::string(kText));
        return;
    }
    if (&page == &kServiceMessages) {
        res.set_content(TakeAgentMessages(QueryValue(req, "uid")), std::string(kText));
        return;
    }

    PageValues values{{"origin", Origin(req)}, {"path", req.path}};
    for (const Param& param : page.params) {
        std::string name(param.name);
        values[name] =
            req.has_param(name) ? req.get_param_value(name) : std::string(param.fallback);
    }
    std::optional<std::string_view> file = FindFile(page.file);
    if (!file) throw std::logic_error("page file missing: " + std::string(page.file));
    if (&page == &kNotFound) res.status = 404;
    res.set_content(RenderPage(*file, values, FindFile), std::string(kHtml));
}

void DevPortal::HandleControl(const httplib::Request& req, httplib::Response& res) {
    std::string_view what = WithoutTrailingSlashes(req.path).substr(kControlPrefix.size());
    if (what == "heartbeat") {
        if (req.has_param("answer")) m_log.set_heartbeat_answer(req.get_param_value("answer"));
        res.set_content(m_log.heartbeat_answer(), std::string(kText));
    } else if (what == "requests") {
        std::vector<std::string> queries = m_log.Queries(QueryValue(req, "page"));
        if (QueryValue(req, "format") == "json") {
            res.set_content(RequestsAsJson(queries), std::string(kJson));
        } else {
            std::string lines;
            for (const std::string& query : queries) lines += query + "\n";
            res.set_content(lines, std::string(kText));
        }
    } else if (what == "service/message") {
        std::string text = QueryValue(req, "text");
        if (text.empty()) text = "您好，客服有新消息给您";
        QueueAgentMessage(QueryValue(req, "uid"), std::move(text));
        res.set_content("ok\n", std::string(kText));
    } else if (what == "reset") {
        m_log.Reset();
        std::lock_guard lock(m_agentMutex);
        m_agentMessages.clear();
        res.set_content("ok\n", std::string(kText));
    } else {
        res.status = 404;
        res.set_content("devportal: no such control address\n", std::string(kText));
    }
}

}  // namespace devportal
