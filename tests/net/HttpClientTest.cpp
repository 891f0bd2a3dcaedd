/*
 * Tests CHttpClient's GET against local servers: the exact request head, a proxy taken from the
 * environment, bodies returned whole for any status, body size limits, redirects (never from https
 * back to http), one session per client, refusal of URLs that are not http, return codes for
 * broken exchanges, stop tokens, certificate checks and DecodeUtf8Body. RawServer scripts the
 * bytes of an exchange by hand, and HttpTestServer serves httplib routes. Get writes the body into
 * its out string and returns a code: 0 for a read body, 1 for a broken exchange and 2 for a stall
 * past the time-out. Tests fill the string with "stale" first, so a failure shows that Get clears
 * it rather than leaving it alone.
 */
#include "net/HttpClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <future>
#include <optional>
#include <ostream>

#include "common/Patience.h"
#include "common/SizedAnswerServer.h"
#include "common/TestServers.h"

namespace zelvane {
namespace {

using testing::HttpTestServer;
using testing::RawConnection;
using testing::RawServer;
using testing::SizedAnswerServer;
using testing::TestCertFile;

// A complete reply with a Content-Length of 2 and Connection: close, so the client reads exactly
// "ok" and has no reason to wait for more bytes.
constexpr char kOkReply[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";

// A raw server that answers "ok" and hands over the head of the first request.
struct CapturingServer {
    std::promise<std::string> head;
    bool captured = false;
    // Declared after head and captured, so both exist before the handler can run; members are
    // destroyed in reverse order, so the server goes first.
    RawServer server{[this](RawConnection& c) {
        std::string received = c.ReadHead();
        c.Send(kOkReply);
        // A promise's value may be set only once; the flag keeps any later connection from setting
        // it a second time, which would throw.
        if (!captured) head.set_value(received);
        captured = true;
    }};
};

TEST(HttpClient, SendsTheRequestShapeThePortalExpects) {
    CapturingServer portal;
    // The future is taken before the request, so the head can be read once Get has returned.
    auto head = portal.head.get_future();
    CHttpClient client;
    std::string text;
    // The %20 and the bare "flag" parameter must reach the server exactly as written, and the
    // expected request line checks that.
    ASSERT_EQ(client.Get(portal.server.Url("/game/s/qzta/?uid=7&suid=%20x&flag"), text), 0);
    EXPECT_EQ(text, "ok");
    // Header order counts too; the empty last entry adds the blank line that ends the head, so the
    // expected text ends in two CRLFs.
    const std::string lines[] = {
        "GET /game/s/qzta/?uid=7&suid=%20x&flag HTTP/1.1",
        "Host: 127.0.0.1:" + std::to_string(portal.server.port()),
        "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 2.0.50727)",
        "Accept: *,*/*",
        "Accept-Language: zh-cn",
        "Content-Type: application/x-www-form-urlencoded",
        "",
    };
    std::string expected;
    for (const std::string& line : lines) expected += line + "\r\n";
    EXPECT_EQ(head.get(), expected);
}

TEST(HttpClient, UsesTheProxyFromTheEnvironment) {
    CapturingServer proxy;
    auto head = proxy.head.get_future();
    ::setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(proxy.server.port())).c_str(), 1);
    CHttpClient client;
    std::string text;
    int rc = client.Get("http://portal.invalid/?m=game", text);
    ::unsetenv("http_proxy");
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(text, "ok");
    std::string received = head.get();
    // Through a proxy the request line carries the whole URL, not only the path.
    EXPECT_EQ(received.substr(0, received.find("\r\n")),
              "GET http://portal.invalid/?m=game HTTP/1.1");
}

struct BodyCase {
    const char* name;
    int status;
    std::string body;
    std::string expected;
    bool chunked = false;
    friend void PrintTo(const BodyCase& c, std::ostream* os) { *os << c.name; }
};

class HttpClientBody : public ::testing::TestWithParam<BodyCase> {};

TEST_P(HttpClientBody, ComesBackWholeWhateverTheStatus) {
    const BodyCase& c = GetParam();
    HttpTestServer server;
    // The handler keeps a reference to the test parameter, which outlives the server.
    server.server().Get("/", [&c](const httplib::Request&, httplib::Response& res) {
        res.status = c.status;
        if (!c.chunked) {
            res.set_content(c.body, "text/html; charset=utf-8");
            return;
        }
        // Pieces that do not line up with any read size of the client.
        res.set_chunked_content_provider("text/html", [&c](size_t offset, httplib::DataSink& sink) {
            // Each call sends at most 700 bytes from offset; kZeroBytes is 2306 bytes long (9 +
            // 1500 + 7 + 790), so it goes out as 700, 700, 700 and 206, and the last piece ends
            // the stream.
            size_t piece = std::min<size_t>(700, c.body.size() - offset);
            sink.write(c.body.data() + offset, piece);
            if (offset + piece == c.body.size()) sink.done();
            return true;
        });
    });
    server.Start();
    CHttpClient client;
    std::string text = "stale";
    EXPECT_EQ(client.Get(server.Url("/"), text), 0);
    EXPECT_EQ(text, c.expected);
}

// Numbered lines, so a lost, doubled or reordered piece shows.
std::string Numbered(int lines) {
    std::string s;
    for (int i = 0; i < lines; ++i) s += "line " + std::to_string(i) + "\n";
    return s;
}

// The length arguments keep the zero bytes, where a bare literal would stop at the first one; the
// numbered tail shows a lost or reordered piece.
const std::string kZeroBytes = std::string("head\0tail", 9) + std::string(1500, 'x') +
                               std::string("\0\0after", 7) + Numbered(100);
const std::string kChinese = "维尔米拉：欢迎回来，勇士！";
const std::string kBadUtf8 = "ok\xFF!\xE4\xBD";
// What DecodeUtf8Body makes of kBadUtf8: each bad part becomes a replacement character, and the
// cases at the end check that function on its own.
const std::string kBadUtf8Replaced = "ok\uFFFD!\uFFFD";

INSTANTIATE_TEST_SUITE_P(
    Cases, HttpClientBody,
    ::testing::Values(BodyCase{"not_found", 404, "<h1>页面不存在</h1>", "<h1>页面不存在</h1>"},
                      BodyCase{"server_error", 500, "internal error", "internal error"},
                      BodyCase{"empty", 200, "", ""},
                      BodyCase{"longer_than_one_read", 200, Numbered(500), Numbered(500)},
                      BodyCase{"zero_bytes_kept", 200, kZeroBytes, kZeroBytes},
                      BodyCase{"zero_bytes_kept_chunked", 200, kZeroBytes, kZeroBytes, true},
                      BodyCase{"chinese", 200, kChinese, kChinese},
                      BodyCase{"invalid_utf8_replaced", 200, kBadUtf8, kBadUtf8Replaced}),
    [](const auto& test) { return test.param.name; });

struct LimitCase {
    const char* name;
    size_t size;
    bool announced;
    int expected;
    friend void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }
};

class HttpClientBodyLimit : public ::testing::TestWithParam<LimitCase> {};

// 64 KiB, far below the default, so the cases at the limit stay small and fast.
constexpr size_t kSmallLimit = 64 * 1024;

// A body up to the limit reads whole, one byte more fails and nothing of it
// comes back.
TEST_P(HttpClientBodyLimit, ReadsUpToTheLimitAndNoFurther) {
    const LimitCase& c = GetParam();
    // announced chooses a body sent with its length announced up front over a chunked one; both
    // must give the same result at the limit.
    SizedAnswerServer server(c.size, c.announced);
    HttpClientOptions options;
    options.max_body_bytes = kSmallLimit;
    CHttpClient client(options);
    std::string text = "stale";
    EXPECT_EQ(client.Get(server.Url(), text), c.expected);
    // On success the text is exactly c.size bytes of '1'; on failure nothing of the body is kept.
    EXPECT_EQ(text, c.expected == CHttpClient::kBodyRead ? std::string(c.size, '1') : "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HttpClientBodyLimit,
    ::testing::Values(LimitCase{"at_the_limit", kSmallLimit, false, CHttpClient::kBodyRead},
                      LimitCase{"at_the_limit_announced", kSmallLimit, true,
                                CHttpClient::kBodyRead},
                      LimitCase{"one_past", kSmallLimit + 1, false, CHttpClient::kFailed},
                      LimitCase{"one_past_announced", kSmallLimit + 1, true, CHttpClient::kFailed}),
    [](const auto& test) { return test.param.name; });

// A hostile server's endless answer costs the client no more than its limit:
// the transfer is dropped as soon as the limit is passed, so the server gets
// only a small part of its body out (what the sockets' buffers take).
TEST(HttpClient, DropsAnAnswerFarPastTheDefaultLimitEarly) {
    // 64 MiB; the check below allows the server to have sent less than a quarter of it, 16 MiB.
    constexpr size_t kHuge = 64u * 1024 * 1024;
    for (bool announced : {false, true}) {
        SCOPED_TRACE(announced ? "announced" : "chunked");
        SizedAnswerServer server(kHuge, announced);
        CHttpClient client;
        std::string text = "stale";
        EXPECT_EQ(client.Get(server.Url(), text), CHttpClient::kFailed);
        EXPECT_EQ(text, "");
        const std::optional<size_t> sent = server.WaitSent();
        // Guards the dereference on the next line.
        ASSERT_TRUE(sent.has_value());
        EXPECT_LT(*sent, kHuge / 4) << *sent;
    }
}

TEST(HttpClient, FollowsRedirectsUpToALimit) {
    HttpTestServer server;
    auto& routes = server.server();
    // /start takes two hops, 302 then 301, to reach /end; /loop points at itself, so only the
    // redirect limit ends it, and Get gives 1.
    routes.Get("/start", [](const auto&, auto& res) { res.set_redirect("/middle", 302); });
    routes.Get("/middle", [](const auto&, auto& res) { res.set_redirect("/end", 301); });
    routes.Get("/end", [](const auto&, auto& res) { res.set_content("arrived", "text/plain"); });
    routes.Get("/loop", [](const auto&, auto& res) { res.set_redirect("/loop", 302); });
    server.Start();
    CHttpClient client;
    std::string text;
    EXPECT_EQ(client.Get(server.Url("/start"), text), 0);
    EXPECT_EQ(text, "arrived");
    // The text "arrived" left by the call before must come back empty.
    EXPECT_EQ(client.Get(server.Url("/loop"), text), 1);
    EXPECT_EQ(text, "");
}

// Each client is one session: its calls share cookies and the kept-alive
// connection, and another client does not see those cookies.
TEST(HttpClient, CallsOfOneClientShareTheSession) {
    HttpTestServer server;
    server.server().Get("/", [](const httplib::Request& req, httplib::Response& res) {
        // The cookie comes with every reply, and the handler echoes the Cookie header it got
        // together with the client's port.
        res.set_header("Set-Cookie", "sid=42; Path=/");
        res.set_content(
            "cookie=" + req.get_header_value("Cookie") + " port=" + std::to_string(req.remote_port),
            "text/plain");
    });
    server.Start();
    CHttpClient client;
    std::string first, second, other;
    ASSERT_EQ(client.Get(server.Url("/"), first), 0);
    ASSERT_EQ(client.Get(server.Url("/"), second), 0);
    // The " port=..." tail of the first reply; the same tail on the second reply shows that the
    // kept-alive connection was reused.
    std::string port = first.substr(first.find(" port="));
    EXPECT_EQ(first, "cookie=" + port);
    EXPECT_EQ(second, "cookie=sid=42" + port);

    CHttpClient stranger;
    ASSERT_EQ(stranger.Get(server.Url("/"), other), 0);
    // "cookie= " means an empty Cookie header followed by the space before port: the stranger sent
    // no cookie.
    EXPECT_EQ(other.substr(0, 8), "cookie= ");
}

TEST(HttpClient, SchemeIsCaseInsensitive) {
    HttpTestServer server;
    server.server().Get("/", [](const auto&, auto& res) { res.set_content("1", "text/plain"); });
    server.Start();
    CHttpClient client;
    std::string text;
    // Host() carries no scheme, so the upper-case one is the only scheme in the URL.
    EXPECT_EQ(client.Get("HTTP://" + server.Host() + "/", text), 0);
    EXPECT_EQ(text, "1");
}

TEST(HttpClient, SendsNothingForWhatIsNotAnHttpUrl) {
    testing::SilentListener listener;
    const std::string hostport = "127.0.0.1:" + std::to_string(listener.port());
    // Other schemes, no scheme, a scheme-relative URL, a broken separator, an empty host, an empty
    // string, and a path holding a zero byte (the length of 4 keeps it); each must fail before any
    // connection is made.
    const std::string urls[] = {
        "ftp://" + hostport + "/",
        "gopher://" + hostport + "/",
        "file:///etc/hostname",
        hostport + "/no-scheme",
        "//" + hostport + "/",
        "https//" + hostport + "/",
        "http://",
        "",
        "http://" + hostport + std::string("/a\0b", 4),
    };
    CHttpClient client;
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        std::string text = "stale";
        EXPECT_EQ(client.Get(url, text), 1);
        EXPECT_EQ(text, "");
        // A pending connection would mean the client reached the port before giving up on the URL.
        EXPECT_FALSE(listener.HasPendingConnection());
    }
}

TEST(HttpClient, RefusedConnectionFails) {
    testing::RefusingPort closed;
    CHttpClient client;
    std::string text = "stale";
    // A refused connection maps to 1, like any other broken exchange.
    EXPECT_EQ(client.Get("http://127.0.0.1:" + std::to_string(closed.port()) + "/", text), 1);
    EXPECT_EQ(text, "");
}

struct MisbehaviourCase {
    const char* name;
    std::function<void(RawConnection&)> serve;
    int expected;
    friend void PrintTo(const MisbehaviourCase& c, std::ostream* os) { *os << c.name; }
};

class HttpClientMisbehavingServer : public ::testing::TestWithParam<MisbehaviourCase> {};

// Time-outs give 2, every other broken exchange 1, and no half body comes back.
TEST_P(HttpClientMisbehavingServer, MapsTheFailure) {
    RawServer server(GetParam().serve);
    HttpClientOptions options;
    // A one-second stall time-out keeps the two time-out cases short.
    options.stall_timeout = std::chrono::seconds(1);
    CHttpClient client(options);
    std::string text = "stale";
    EXPECT_EQ(client.Get(server.Url("/"), text), GetParam().expected);
    EXPECT_EQ(text, "");
    // Exactly one connection: a failure is not retried.
    EXPECT_EQ(server.accepted(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HttpClientMisbehavingServer,
    ::testing::Values(
        MisbehaviourCase{"never_answers", [](RawConnection& c) { c.DrainUntilClosed(); }, 2},
        MisbehaviourCase{"stalls_inside_the_body",
                         [](RawConnection& c) {
                             c.ReadHead();
                             // The head announces ten body bytes but only three follow, and the
                             // connection then stays open, so the client stalls and gets 2.
                             c.Send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n1bc");
                             c.DrainUntilClosed();
                         },
                         2},
        MisbehaviourCase{"closes_without_answer", [](RawConnection& c) { c.ReadHead(); }, 1},
        MisbehaviourCase{"closes_inside_the_body",
                         [](RawConnection& c) {
                             c.ReadHead();
                             // The same three bytes, but the handler then returns instead of
                             // keeping the connection open, so the short body is a broken
                             // exchange, 1.
                             c.Send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n1bc");
                         },
                         1},
        MisbehaviourCase{"answers_garbage",
                         [](RawConnection& c) {
                             c.ReadHead();
                             // A line that is no HTTP status line at all.
                             c.Send("SSH-2.0-OpenSSH_9.2\r\n");
                         },
                         1}),
    [](const auto& test) { return test.param.name; });

TEST(HttpClient, StopAbandonsARequestAtOnce) {
    RawServer server([](RawConnection& c) { c.DrainUntilClosed(); });
    CHttpClient client;  // the real thirty-second stall time-out
    std::stop_source stop;
    auto result = std::async(std::launch::async, [&] {
        std::string text;
        return client.Get(server.Url("/"), text, stop.get_token());
    });
    // The stop comes only after the server has accepted, so it cuts short a request that is
    // already under way.
    ASSERT_TRUE(server.WaitAccepted(1));
    stop.request_stop();
    ASSERT_EQ(result.wait_for(zelvane::testing::Patient(std::chrono::seconds(10))),
              std::future_status::ready);
    // A stopped request gives the same 1 as a broken exchange, not the time-out's 2.
    EXPECT_EQ(result.get(), 1);
}

struct TlsCase {
    const char* name;
    const char* certificate;  // file stem under the test certificates
    bool trust_test_ca;
    int expected;
    friend void PrintTo(const TlsCase& c, std::ostream* os) { *os << c.name; }
};

class HttpClientTls : public ::testing::TestWithParam<TlsCase> {};

// The first case shows the test authority is trusted, so in the others the
// name or the issuer alone makes the difference.
TEST_P(HttpClientTls, VerifiesCertificateAndHostName) {
    const TlsCase& c = GetParam();
    // A stem under the test certificates; ".pem" and ".key" are added to it for the server.
    const std::string stem = TestCertFile(c.certificate);
    HttpTestServer server(
        std::make_unique<httplib::SSLServer>((stem + ".pem").c_str(), (stem + ".key").c_str()));
    server.server().Get("/",
                        [](const auto&, auto& res) { res.set_content("secure", "text/plain"); });
    server.Start();
    HttpClientOptions options;
    // The unknown_issuer case leaves ca_file unset, and the same loopback certificate must then be
    // refused.
    if (c.trust_test_ca) options.ca_file = TestCertFile("ca.pem");
    CHttpClient client(options);
    std::string text;
    EXPECT_EQ(client.Get(server.Url("/", "https"), text), c.expected);
    EXPECT_EQ(text, c.expected == 0 ? "secure" : "");
}

INSTANTIATE_TEST_SUITE_P(Cases, HttpClientTls,
                         ::testing::Values(TlsCase{"matching_name", "loopback", true, 0},
                                           TlsCase{"other_name", "other.example", true, 1},
                                           TlsCase{"unknown_issuer", "loopback", false, 1}),
                         [](const auto& test) { return test.param.name; });

// A redirect may move a request from http to https but never back: once the
// exchange is encrypted, nothing of it goes out in the clear, however many
// hops lie between.
TEST(HttpClient, NeverFollowsARedirectFromHttpsToHttp) {
    const std::string stem = TestCertFile("loopback");
    HttpTestServer secure(
        std::make_unique<httplib::SSLServer>((stem + ".pem").c_str(), (stem + ".key").c_str()));
    HttpTestServer plain;
    std::atomic<int> plain_arrivals{0};
    // The returned handler keeps its own copy of target, since the strings it is given are
    // temporaries.
    auto redirect_to = [](std::string target) {
        return [target](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(target, 302);
        };
    };
    auto arrive = [](const httplib::Request&, httplib::Response& res) {
        res.set_content("arrived", "text/plain");
    };
    secure.server().Get("/to-plain", redirect_to(plain.Url("/end")));
    // A relative target, so this hop stays on the secure server.
    secure.server().Get("/to-secure-then-plain", redirect_to("/to-plain"));
    secure.server().Get("/to-secure", redirect_to("/end"));
    secure.server().Get("/end", arrive);
    // Plain to secure is allowed; the next hop, secure /to-plain back to plain, must be refused.
    plain.server().Get("/to-secure-then-plain", redirect_to(secure.Url("/to-plain", "https")));
    plain.server().Get("/to-secure", redirect_to(secure.Url("/end", "https")));
    // No case ends at plain /end (the plain /to-secure case ends at secure /end), so any arrival
    // here means a refused hop was followed.
    plain.server().Get("/end", [&](const httplib::Request& req, httplib::Response& res) {
        ++plain_arrivals;
        arrive(req, res);
    });
    secure.Start();
    plain.Start();

    struct {
        std::string url;
        int expected;
    } cases[] = {
        {secure.Url("/to-plain", "https"), 1},
        {secure.Url("/to-secure-then-plain", "https"), 1},
        {plain.Url("/to-secure-then-plain"), 1},
        // Within https, and from http up to https, redirects are followed.
        {secure.Url("/to-secure", "https"), 0},
        {plain.Url("/to-secure"), 0},
    };
    HttpClientOptions options;
    options.ca_file = TestCertFile("ca.pem");
    CHttpClient client(options);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        std::string text = "stale";
        EXPECT_EQ(client.Get(c.url, text), c.expected);
        EXPECT_EQ(text, c.expected == 0 ? "arrived" : "");
    }
    EXPECT_EQ(plain_arrivals, 0);
}

struct Utf8Case {
    const char* name;
    std::string bytes;
    std::string text;
    friend void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }
};

class DecodeUtf8 : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(DecodeUtf8, KeepsValidTextAndReplacesEachBadPart) {
    EXPECT_EQ(DecodeUtf8Body(GetParam().bytes), GetParam().text);
}

// U+FFFD, the replacement character.
const std::string kFFFD = "\xEF\xBF\xBD";

// A truncated sequence becomes one replacement even when a lead or ASCII byte follows it, while
// the overlong, surrogate and out-of-range cases give one per byte; zero bytes and a leading
// byte-order mark pass through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeUtf8,
    ::testing::Values(Utf8Case{"ascii_and_zero", std::string("a\0b", 3), std::string("a\0b", 3)},
                      Utf8Case{"all_lengths", "A\u00E9\u4E2D\U0001F600", "A\u00E9\u4E2D\U0001F600"},
                      Utf8Case{"lone_continuation", "a\x80z", "a" + kFFFD + "z"},
                      Utf8Case{"truncated_at_end", "\xE4\xB8", kFFFD},
                      Utf8Case{"truncated_before_ascii", "\xF0\x9F\x98z", kFFFD + "z"},
                      Utf8Case{"truncated_before_lead", "\xE4\xE4\xB8\xAD", kFFFD + "\u4E2D"},
                      Utf8Case{"overlong", "\xC0\xAF\xE0\x80\xAF",
                               kFFFD + kFFFD + kFFFD + kFFFD + kFFFD},
                      Utf8Case{"surrogate", "\xED\xA0\x80", kFFFD + kFFFD + kFFFD},
                      Utf8Case{"above_unicode", "\xF4\x90\x80\x80", kFFFD + kFFFD + kFFFD + kFFFD},
                      Utf8Case{"invalid_leads", "\xF5\xFF", kFFFD + kFFFD},
                      Utf8Case{"bom_kept", "\xEF\xBB\xBFok", "\xEF\xBB\xBFok"}),
    [](const auto& test) { return test.param.name; });

}  // namespace
}  // namespace zelvane
