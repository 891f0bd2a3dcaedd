#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "PortalServer.h"
#include "common/Patience.h"

namespace devportal {
namespace {

using testing::PortalServer;
using Portal = PortalServer;

constexpr char kHtml[] = "text/html; charset=utf-8";
constexpr char kText[] = "text/plain; charset=utf-8";

struct PageCase {
    std::string target;
    std::vector<std::string> present;
    std::vector<std::string> absent = {};
};

// Each address the client or a person opens answers with its page, and the
// page carries the commands the client relies on from it.
TEST_F(Portal, PagesAnswerWithWhatTheClientReliesOn) {
    const PageCase cases[] = {
        {"/game/s/qzta/?uid=123&suid=7",
         {"WD_JAPI", "'OpenGame'", "'openPay'", "'ShowIM'", "'ShowBindBtn'",
          "/play/?server=", "/pay/?uid=", "&client=1'", "&client%20=%201'", "target=\"_blank\"",
          "星辉一区", "月影二区", "维护中", "id=\"src-uid\">123<", "id=\"src-suid\">7<"}},
        {"/game/s/qzta?uid=1&suid=2", {"'OpenGame'", "id=\"src-uid\">1<"}},
        {"/play/?server=3&name=%E9%93%B6%E6%B2%B3%E4%B8%89%E5%8C%BA&uid=42",
         {"<canvas", "银河三区", "server: \"3\"", "uid: \"42\"", "resize"},
         {"external", "WD_JAPI"}},
        {"/pay/?uid=42&account=demo", {"'closedBox'", "确认充值", "target=\"_blank\""}},
        {"/?g=qzta", {"立即充值", "id=\"game-code\">qzta<"}},
        {"/game/s/jihuo/?game=kbno",
         {"'AccountBindSuccess'", "'CloseBindPage'", "id=\"game\">kbno<", "target=\"_blank\""}},
        {"/service/chat?uid=42&name=demo", {"'DialogBoxTopInfo'", "API_close", "id=\"text\""}},
        {"/help/", {"帮助中心"}},
        {"/", {"/__control/heartbeat", "/game/s/qzta/"}},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.target);
        auto res = Get(c.target);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->get_header_value("Content-Type"), kHtml);
        EXPECT_EQ(res->body.find("{{"), std::string::npos) << "unfilled placeholder";
        for (const std::string& text : c.present)
            EXPECT_NE(res->body.find(text), std::string::npos) << "missing " << text;
        for (const std::string& text : c.absent)
            EXPECT_EQ(res->body.find(text), std::string::npos) << "unexpected " << text;
    }
}

// What a query carries lands in the page as text in the markup and as a JSON
// string in the script, never as markup or script of its own.
TEST_F(Portal, EchoedValuesCannotBreakOutOfThePage) {
    const std::string encoded = "%3C%2Fscript%3E%3Cimg%20src%3Dx%20onerror%3Dalert(1)%3E%22%27%26";
    const std::string as_markup =
        "&lt;/script&gt;&lt;img src=x onerror=alert(1)&gt;&quot;&#39;&amp;";
    const std::string as_script =
        "\"\\u003c/script\\u003e\\u003cimg src=x onerror=alert(1)\\u003e\\\"\\u0027\\u0026\"";
    struct Case {
        std::string target;
        bool in_markup;
        bool in_script;
    };
    const Case cases[] = {
        {"/game/s/qzta/?suid=1&uid=" + encoded, true, true},
        {"/game/s/qzta/?uid=1&suid=" + encoded, true, true},
        {"/play/?server=1&name=" + encoded, true, true},
        {"/play/?name=x&server=" + encoded, true, true},
        {"/pay/?uid=1&account=" + encoded, true, true},
        {"/game/s/jihuo/?game=" + encoded, true, true},
        {"/service/chat?agent=" + encoded, true, true},
        {"/service/chat?uid=" + encoded, true, true},
        {"/?g=" + encoded, true, false},
        {"/missing/" + encoded, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        std::string body = Body(c.target);
        EXPECT_EQ(body.find("<img"), std::string::npos);
        EXPECT_EQ(body.find("alert(1)>"), std::string::npos);
        if (c.in_markup) {
            EXPECT_NE(body.find(as_markup), std::string::npos);
        }
        if (c.in_script) {
            EXPECT_NE(body.find(as_script), std::string::npos);
        }
    }
}

// The pages hand the client absolute addresses on the host it asked, so the
// pay host can be given as localhost while the portal is 127.0.0.1; a Host
// header that is no plain host name is not copied into any address.
TEST_F(Portal, HandedOverAddressesUseTheRequestedHost) {
    const std::string own = "http://" + HostAndPort();
    struct Case {
        std::string host;
        std::string origin;
    };
    const Case cases[] = {
        {"", own},
        {"localhost:" + std::to_string(m_port), "http://localhost:" + std::to_string(m_port)},
        {"[::1]:8080", "http://[::1]:8080"},
        {"evil.example\"><script>", own},
        {"evil.example/path", own},
        {"evil.example:80x", own},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        httplib::Headers headers;
        if (!c.host.empty()) headers.emplace("Host", c.host);
        auto res = Get("/game/s/qzta/?uid=1&suid=2", headers);
        ASSERT_TRUE(res);
        EXPECT_NE(res->body.find("origin: \"" + c.origin + "\""), std::string::npos);
        EXPECT_EQ(res->body.find("evil"), std::string::npos);
    }
}

TEST_F(Portal, HeartbeatAnswersWhatTheControlSets) {
    const std::string heartbeat = "/?m=game&c=heartbeat&userid=1&g_id=qzta&f_id=3&type=cs";
    auto res = Get(heartbeat);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), kText);
    EXPECT_EQ(res->body, "1");

    EXPECT_EQ(Body("/__control/heartbeat?answer=0"), "0");
    EXPECT_EQ(Body(heartbeat), "0");
    EXPECT_EQ(Body(heartbeat), "0") << "the answer stays until changed";
    EXPECT_EQ(Body("/__control/heartbeat"), "0") << "asking does not change it";

    EXPECT_EQ(Body("/__control/heartbeat?answer=" + std::string("%3Chtml%3E1")), "<html>1");
    EXPECT_EQ(Body(heartbeat), "<html>1");

    Body("/__control/reset");
    EXPECT_EQ(Body(heartbeat), "1");
}

// The log keeps each page's requests apart, in order, as they came on the
// request line; the JSON form gives the decoded values, so a value holding
// blanks and "&" can be checked whole.
TEST_F(Portal, RequestLogShowsWhatArrived) {
    Body("/?m=game&c=heartbeat&userid=a%20b%26c&g_id=qzta&f_id=3&type=cs");
    Body("/game/s/qzta/?uid=5&suid=6");
    Body("/?m=game&c=heartbeat&userid=%E6%98%9F+x&g_id=&f_id=%3D%25&type=cs");

    EXPECT_EQ(Body("/__control/requests?page=heartbeat"),
              "m=game&c=heartbeat&userid=a%20b%26c&g_id=qzta&f_id=3&type=cs\n"
              "m=game&c=heartbeat&userid=%E6%98%9F+x&g_id=&f_id=%3D%25&type=cs\n");
    EXPECT_EQ(Body("/__control/requests?page=signin"), "uid=5&suid=6\n");

    auto json = Get("/__control/requests?page=heartbeat&format=json");
    ASSERT_TRUE(json);
    EXPECT_EQ(json->get_header_value("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(json->body,
              "[\n"
              "{\"m\":\"game\",\"c\":\"heartbeat\",\"userid\":\"a b\\u0026c\",\"g_id\":\"qzta\","
              "\"f_id\":\"3\",\"type\":\"cs\"},\n"
              "{\"m\":\"game\",\"c\":\"heartbeat\",\"userid\":\"星 x\",\"g_id\":\"\","
              "\"f_id\":\"=%\",\"type\":\"cs\"}\n"
              "]\n");

    Body("/__control/reset");
    EXPECT_EQ(Body("/__control/requests?page=heartbeat"), "");
    EXPECT_EQ(Body("/__control/requests?page=heartbeat&format=json"), "[]\n");
}

TEST_F(Portal, UnknownAddressesAreNotFound) {
    const std::string pages[] = {"/nope",   "/game/s/",        "/game/s/qzta/extra",
                                 "/play/x", "/pay/index.html", "/service"};
    for (const std::string& target : pages) {
        SCOPED_TRACE(target);
        auto res = Get(target);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 404);
        EXPECT_EQ(res->get_header_value("Content-Type"), kHtml);
        EXPECT_NE(res->body.find("id=\"not-found\""), std::string::npos);
    }
    auto control = Get("/__control/nope");
    ASSERT_TRUE(control);
    EXPECT_EQ(control->status, 404);
}

// A stop request that comes before Serve() (a signal right after start) must
// not be lost: the server itself ignores a stop before its loop runs.
TEST(PortalLifetime, StopBeforeServeIsKept) {
    DevPortal portal;
    ASSERT_GT(portal.Bind(0), 0);
    portal.Stop();
    std::promise<bool> served;
    std::future<bool> result = served.get_future();
    std::thread serve([&] { served.set_value(portal.Serve()); });
    bool ended = result.wait_for(zelvane::testing::Patient(std::chrono::seconds(10))) ==
                 std::future_status::ready;
    if (!ended) portal.Stop();  // the loop runs by now, so this one is heard
    serve.join();
    EXPECT_TRUE(ended);
}

TEST(PortalLifetime, ServeWithoutBindFails) {
    DevPortal portal;
    EXPECT_FALSE(portal.Serve());
}

}  // namespace
}  // namespace devportal
