#include "common/TestServers.h"  // before any X11 header, whose macros clash with it

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "UiTest.h"
#include "common/TempDir.h"

extern char** environ;

namespace zelvane {
namespace {

using namespace zelvane::testing;

// Two copies of the real program, run side by side by one player with two
// accounts. The portal signs each sign-in page it serves in as an account of
// its own (a session cookie, "sid"); the page then opens its game, whose
// address names the account, and starts customer service, whose heartbeat
// names it too. Every request's cookies are kept, by what it names.
class TwoCopies : public ::testing::Test {
protected:
    void SetUp() override {
        server.server().Get(
            "/game/s/qzta/", [this](const httplib::Request& req, httplib::Response& res) {
                std::string account;
                {
                    std::lock_guard lock(mutex);
                    sign_in_cookies.push_back(req.get_header_value("Cookie"));
                    account = std::to_string(sign_in_cookies.size());
                }
                res.set_header("Set-Cookie", "sid=" + account + "; Path=/; Max-Age=86400");
                const std::string game = server.Url("/play?account=" + account);
                res.set_content("<html><body style='background:#123456'>account " + account +
                                    "<script>window.external.WD_JAPI('OpenGame', '" + game +
                                    "|1|s1');window.external.WD_JAPI('ShowIM', 'x|" + account +
                                    "|g1|f1|a|b|c|');</script>"
                                    "</body></html>",
                                "text/html");
            });
        server.server().Get("/play", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            game_cookies[req.get_param_value("account")] = req.get_header_value("Cookie");
            res.set_content("<html><body style='background:#204080'>game</body></html>",
                            "text/html");
        });
        server.server().Get("/", [this](const httplib::Request& req, httplib::Response& res) {
            if (req.get_param_value("c") == "heartbeat") {
                std::lock_guard lock(mutex);
                heartbeat_cookies[req.get_param_value("userid")] = req.get_header_value("Cookie");
            }
            res.set_content("ok", "text/plain");
        });
        server.Start();
        for (const char* file : {"zelvane", "libzelvane-web.so", "trobelix"}) {
            std::filesystem::copy_file(std::string(ZELVANE_BIN_DIR) + "/" + file, dir.File(file));
        }
        WriteFile(dir.File("static.ini"),
                  "[qzta]\nstart=1\n[hosts]\nportal=" + server.Host() + "\n");
    }

    void TearDown() override {
        for (pid_t pid : copies) End(pid);
    }

    pid_t Start() {
        std::string program = dir.File("zelvane");
        char* argv[] = {program.data(), nullptr};
        pid_t pid = -1;
        EXPECT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ), 0);
        copies.push_back(pid);
        return pid;
    }

    void End(pid_t& pid) {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }

    // The cookies the request of `account` carried, once it has come.
    bool Came(const std::map<std::string, std::string>& requests, const std::string& account) {
        return PumpUntil(
            [&] {
                std::lock_guard lock(mutex);
                return requests.count(account) > 0;
            },
            30000);
    }
    std::string CookiesOf(const std::map<std::string, std::string>& requests,
                          const std::string& account) {
        std::lock_guard lock(mutex);
        auto it = requests.find(account);
        return it == requests.end() ? "<none>" : it->second;
    }

    TempDir dir;
    HttpTestServer server;
    std::mutex mutex;
    std::vector<std::string> sign_in_cookies;
    std::map<std::string, std::string> game_cookies;
    std::map<std::string, std::string> heartbeat_cookies;
    std::vector<pid_t> copies;
};

TEST_F(TwoCopies, EachKeepsItsOwnSessionAndTheFirstSlotIsFreeAgainAfter) {
    pid_t first = Start();
    ASSERT_TRUE(Came(game_cookies, "1"));
    ASSERT_TRUE(Came(heartbeat_cookies, "1"));

    // The second copy's engine starts from data of its own: it is not
    // signed in as the first account.
    pid_t second = Start();
    ASSERT_TRUE(Came(game_cookies, "2"));
    ASSERT_TRUE(Came(heartbeat_cookies, "2"));
    {
        std::lock_guard lock(mutex);
        ASSERT_EQ(sign_in_cookies.size(), 2u);
        EXPECT_EQ(sign_in_cookies[0], "");
        EXPECT_EQ(sign_in_cookies[1], "");
    }
    // Each game page and each heartbeat speaks for its own copy's account.
    EXPECT_EQ(CookiesOf(game_cookies, "1"), "sid=1");
    EXPECT_EQ(CookiesOf(game_cookies, "2"), "sid=2");
    EXPECT_EQ(CookiesOf(heartbeat_cookies, "1"), "sid=1");
    EXPECT_EQ(CookiesOf(heartbeat_cookies, "2"), "sid=2");
    const std::string data_home = std::getenv("XDG_DATA_HOME");
    EXPECT_TRUE(std::filesystem::exists(data_home + "/zelvane/web/cookies.sqlite"));
    EXPECT_TRUE(std::filesystem::exists(data_home + "/zelvane-2/web/cookies.sqlite"));

    // Both gone, the next copy takes the first slot, the first copy's folder:
    // it comes back signed in as the first account.
    End(second);
    End(first);
    Start();
    ASSERT_TRUE(PumpUntil(
        [&] {
            std::lock_guard lock(mutex);
            return sign_in_cookies.size() == 3;
        },
        30000));
    std::lock_guard lock(mutex);
    EXPECT_EQ(sign_in_cookies[2], "sid=1");
}

}  // namespace
}  // namespace zelvane
