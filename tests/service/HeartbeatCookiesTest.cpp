#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "common/Patience.h"
#include "common/TestServers.h"
#include "net/Heartbeat.h"
#include "net/HttpCookie.h"

namespace zelvane {
namespace {

using namespace std::chrono_literals;

TEST(HttpCookie, LinesReadBackAsTheyWereAndUnwritableCookiesAreLeftOut) {
    const std::vector<HttpCookie> cookies = {
        {"127.0.0.1", "/", "session", "abc=def", false, true, 0},
        {".portal.test", "/game", "uid", "42", true, false, 2000000000},
    };
    const std::string lines = FormatCookieLines(cookies);
    EXPECT_EQ(lines,
              "#HttpOnly_127.0.0.1\tFALSE\t/\tFALSE\t0\tsession\tabc=def\n"
              ".portal.test\tTRUE\t/game\tTRUE\t2000000000\tuid\t42\n");
    EXPECT_EQ(ParseCookieLines(lines), cookies);

    // A tab or a line break would make a second cookie out of one.
    EXPECT_EQ(FormatCookieLines({{"h", "/", "a", "x\ty"},
                                 {"h", "/", "b", "x\nevil\t1"},
                                 {"", "/", "c", "1"},
                                 {"h", "/", "", "1"}}),
              "");
    EXPECT_TRUE(ParseCookieLines("# comment\n\ngarbage\nh\tFALSE\t/\tFALSE\tnan\tn\tv\n").empty());
}

// A portal can set any number of cookies of any size in the launcher's
// engine; what the session hands on is what a browser would keep.
TEST(HttpCookie, TheSessionHandedOnIsCutToWhatABrowserKeeps) {
    const std::string fits(kMaxCookieBytes - 1, 'v');
    EXPECT_EQ(ParseCookieLines(FormatCookieLines({{"h", "/", "n", fits}})).size(), 1u);
    EXPECT_EQ(FormatCookieLines({{"h", "/", "n", fits + "vv"}}), "");
    EXPECT_EQ(FormatCookieLines({{"h", "/" + std::string(kMaxCookieLineBytes, 'p'), "n", "v"}}),
              "");

    std::vector<HttpCookie> many(kMaxCookies + 500, HttpCookie{"h", "/", "n", fits});
    many.front().value += "too long, skipped";
    const std::string lines = FormatCookieLines(many, CookieLineFields::kWithSameSite);
    EXPECT_EQ(ParseCookieLines(lines).size(), kMaxCookies);
    EXPECT_LE(lines.size(), kMaxCookieSetBytes);
}

TEST(HttpCookie, TheSameSitePolicyTravelsWithTheCookieForAnEngineOnly) {
    std::vector<HttpCookie> cookies = {
        {"h", "/", "none", "1", true, false, 0, CookieSameSite::kNone},
        {"h", "/", "lax", "2", false, false, 0, CookieSameSite::kLax},
        {"h", "/", "strict", "3", false, true, 0, CookieSameSite::kStrict},
    };
    const std::string lines = FormatCookieLines(cookies, CookieLineFields::kWithSameSite);
    EXPECT_EQ(lines,
              "h\tFALSE\t/\tTRUE\t0\tnone\t1\tNone\n"
              "h\tFALSE\t/\tFALSE\t0\tlax\t2\tLax\n"
              "#HttpOnly_h\tFALSE\t/\tFALSE\t0\tstrict\t3\tStrict\n");
    EXPECT_EQ(ParseCookieLines(lines), cookies);
    // libcurl takes seven fields and no more; a line without the policy has
    // that of a cookie that set none.
    const std::string curl = FormatCookieLines(cookies);
    EXPECT_EQ(curl.find("Strict"), std::string::npos);
    for (HttpCookie& c : cookies) c.same_site = CookieSameSite::kLax;
    EXPECT_EQ(ParseCookieLines(curl), cookies);
    // A policy of no known name makes no cookie.
    EXPECT_TRUE(ParseCookieLines("h\tFALSE\t/\tFALSE\t0\tn\tv\tlax\n").empty());
}

// The heartbeat goes out with the player's portal cookies, and only with those
// a browser would send there.
TEST(HeartbeatCookies, TheReportCarriesThePortalSessionCookies) {
    std::mutex mutex;
    std::condition_variable changed;
    std::string target, cookie_header;
    testing::HttpTestServer portal;
    portal.server().Get("/", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        target = req.target;
        cookie_header = req.get_header_value("Cookie");
        changed.notify_all();
        res.set_content("0", "text/plain");
    });
    portal.Start();

    HttpClientOptions http;
    http.cookies = {
        {"127.0.0.1", "/", "session", "s1", false, true, 0},
        {"127.0.0.1", "/", "uid", "42", false, false, 0},
        // Not the portal's: never sent there.
        {"other.test", "/", "elsewhere", "x", false, false, 0},
        {"127.0.0.1", "/deep/", "deeper", "x", false, false, 0},
    };
    std::atomic<int> flag{1};
    HeartbeatWorker worker(portal.Host(), {"u 1", "g&2", "f3"}, flag, 60s, http);
    std::unique_lock lock(mutex);
    ASSERT_TRUE(
        changed.wait_for(lock, zelvane::testing::Patient(10s), [&] { return !target.empty(); }));
    EXPECT_EQ(target, "/?m=game&c=heartbeat&userid=u%201&g_id=g%262&f_id=f3&type=cs");
    EXPECT_EQ(cookie_header, "session=s1; uid=42");
}

}  // namespace
}  // namespace zelvane
