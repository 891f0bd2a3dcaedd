#include "net/Heartbeat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <ostream>
#include <vector>

#include "common/Patience.h"
#include "common/TestServers.h"

namespace zelvane {
namespace {

using namespace std::chrono_literals;
using testing::HttpTestServer;
using testing::RawConnection;
using testing::RawServer;

using Clock = std::chrono::steady_clock;

struct Report {
    std::string target;
    std::string userid;
    std::string g_id;
    std::string f_id;
    Clock::time_point at;
};

// The portal's heartbeat endpoint: records each report and answers with the
// scripted answers in turn, then with `then` for ever.
class PortalStub {
public:
    PortalStub(std::vector<std::string> answers, std::string then)
        : m_answers(answers.begin(), answers.end()), m_then(std::move(then)) {
        m_server.server().Get("/", [this](const httplib::Request& req, httplib::Response& res) {
            res.set_content(Record(req), "text/plain");
        });
        m_server.Start();
    }

    std::string Host() const { return m_server.Host(); }

    std::vector<Report> reports() const {
        std::lock_guard lock(m_mutex);
        return m_reports;
    }

    // Waits up to ten seconds for the reports to satisfy `done`.
    bool WaitUntil(const std::function<bool(const std::vector<Report>&)>& done) const {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, zelvane::testing::Patient(10s),
                                  [&] { return done(m_reports); });
    }
    bool WaitReports(size_t count) const {
        return WaitUntil([count](const auto& r) { return r.size() >= count; });
    }

private:
    std::string Record(const httplib::Request& req) {
        std::lock_guard lock(m_mutex);
        m_reports.push_back({req.target, req.get_param_value("userid"), req.get_param_value("g_id"),
                             req.get_param_value("f_id"), Clock::now()});
        m_changed.notify_all();
        if (m_answers.empty()) return m_then;
        std::string answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<Report> m_reports;
    std::deque<std::string> m_answers;
    std::string m_then;
    // Last: its handler uses the members above, so it must stop first.
    HttpTestServer m_server;
};

const HeartbeatData kData{"10001", "7", "3"};

// True when the worker ends by itself within ten seconds; otherwise it is
// stopped, so a failing test fails instead of hanging.
bool EndsByItself(HeartbeatWorker& worker) {
    auto joined = std::async(std::launch::async, [&] { worker.Join(); });
    if (joined.wait_for(zelvane::testing::Patient(10s)) == std::future_status::ready) return true;
    worker.RequestStop();
    return false;
}

struct AnswersCase {
    const char* name;
    std::vector<std::string> answers;
    size_t reports;
    friend void PrintTo(const AnswersCase& c, std::ostream* os) { *os << c.name; }
};

class HeartbeatAnswers : public ::testing::TestWithParam<AnswersCase> {};

// After the scripted answers the stub says "0", so a worker that wrongly goes
// on shows one report too many.
TEST_P(HeartbeatAnswers, OnlyAnAnswerWithAOneKeepsItGoing) {
    PortalStub portal(GetParam().answers, "0");
    std::atomic<int> heartbeat{1};
    HeartbeatWorker worker(portal.Host(), kData, heartbeat, 5ms);
    ASSERT_TRUE(EndsByItself(worker));
    EXPECT_EQ(portal.reports().size(), GetParam().reports);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeartbeatAnswers,
    ::testing::Values(AnswersCase{"zero_after_three_ones", {"1", "1", "1", "0"}, 4},
                      AnswersCase{"a_one_anywhere", {"10", "<p>第1页</p>", "ok"}, 3},
                      AnswersCase{"empty", {""}, 1}, AnswersCase{"zero", {"0"}, 1},
                      AnswersCase{"no_digit_one", {"true"}, 1},
                      // Past the heartbeat's answer limit a "1" counts for
                      // nothing: the answer is dropped as a failed report.
                      AnswersCase{"ones_at_the_answer_limit",
                                  {std::string(HeartbeatWorker::kMaxAnswerBytes, '1')},
                                  2},
                      AnswersCase{"ones_past_the_answer_limit",
                                  {std::string(HeartbeatWorker::kMaxAnswerBytes + 1, '1')},
                                  1}),
    [](const auto& test) { return test.param.name; });

TEST(Heartbeat, ReportsAgainOnePauseAfterEachAnswer) {
    PortalStub portal({}, "1");
    std::atomic<int> heartbeat{1};
    const auto pause = 40ms;
    HeartbeatWorker worker(portal.Host(), kData, heartbeat, pause);
    ASSERT_TRUE(portal.WaitReports(4));
    worker.RequestStop();
    worker.Join();
    auto reports = portal.reports();
    for (size_t i = 1; i < reports.size(); ++i) {
        EXPECT_GE(reports[i].at - reports[i - 1].at, pause) << "report " << i;
    }
}

TEST(Heartbeat, UnreachablePortalEndsItAfterOneTry) {
    std::atomic<int> heartbeat{1};
    {
        testing::RefusingPort closed;
        HeartbeatWorker worker("127.0.0.1:" + std::to_string(closed.port()), kData, heartbeat, 5ms);
        EXPECT_TRUE(EndsByItself(worker));
    }
    // A portal that hangs up without answering, where the tries can be counted.
    RawServer hangs_up([](RawConnection& c) { c.ReadHead(); });
    HeartbeatWorker worker("127.0.0.1:" + std::to_string(hangs_up.port()), kData, heartbeat, 5ms);
    ASSERT_TRUE(EndsByItself(worker));
    EXPECT_EQ(hangs_up.accepted(), 1);
}

TEST(Heartbeat, StopCutsThePauseShortAndSendsNothingMore) {
    PortalStub portal({}, "1");
    std::atomic<int> heartbeat{1};
    HeartbeatWorker worker(portal.Host(), kData, heartbeat);  // the real minute
    ASSERT_TRUE(portal.WaitReports(1));
    auto stopped = std::async(std::launch::async, [&] {
        worker.RequestStop();
        worker.Join();
    });
    ASSERT_EQ(stopped.wait_for(zelvane::testing::Patient(10s)), std::future_status::ready);
    EXPECT_EQ(portal.reports().size(), 1u);
}

// Closing the game window must not wait for a slow portal.
TEST(Heartbeat, DestructorCutsARequestUnderWayShort) {
    RawServer silent([](RawConnection& c) { c.DrainUntilClosed(); });
    std::atomic<int> heartbeat{1};
    auto worker = std::make_unique<HeartbeatWorker>("127.0.0.1:" + std::to_string(silent.port()),
                                                    kData, heartbeat);
    ASSERT_TRUE(silent.WaitAccepted(1));
    auto destroyed = std::async(std::launch::async, [&] { worker.reset(); });
    ASSERT_EQ(destroyed.wait_for(zelvane::testing::Patient(10s)), std::future_status::ready);
}

// A pause whose end the test decides: it tells when the worker has begun one,
// and the pause lasts until the test opens the gate, after which every pause
// passes at once.
class GatedPause {
public:
    HeartbeatWorker::Pause pause() {
        return [this](const std::stop_token& stop) {
            std::unique_lock lock(m_mutex);
            ++m_begun;
            m_changed.notify_all();
            m_changed.wait(lock, stop, [this] { return m_open; });
            return !stop.stop_requested();
        };
    }
    bool WaitBegun(int count) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, zelvane::testing::Patient(10s),
                                  [&] { return m_begun >= count; });
    }
    void Open() {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    int m_begun = 0;
    bool m_open = false;
};

// Closing the VIP window clears the flag while the worker pauses: the pause
// runs to its end, and then no further report goes out.
TEST(Heartbeat, ClearedFlagEndsItAtTheNextWakeUp) {
    PortalStub portal({}, "1");
    std::atomic<int> heartbeat{1};
    GatedPause gate;
    HeartbeatWorker worker(portal.Host(), kData, heartbeat, gate.pause());
    ASSERT_TRUE(gate.WaitBegun(1));
    heartbeat = 0;
    gate.Open();
    ASSERT_TRUE(EndsByItself(worker));
    EXPECT_EQ(portal.reports().size(), 1u);

    HeartbeatWorker never(portal.Host(), kData, heartbeat, 5ms);
    ASSERT_TRUE(EndsByItself(never));
    EXPECT_EQ(portal.reports().size(), 1u);
}

// The owner hears of the end on the worker's thread, once Ended() holds and
// letting go of the worker costs no wait: whether the portal or a stop ended
// it.
TEST(Heartbeat, TellsItsOwnerWhenItHasEnded) {
    for (const char* answer : {"0", "1"}) {
        SCOPED_TRACE(answer);
        PortalStub portal({}, answer);
        std::atomic<int> heartbeat{1};
        std::promise<void> told;
        HeartbeatWorker worker(portal.Host(), kData, heartbeat, HeartbeatWorker::kDefaultPause, {},
                               [&] { told.set_value(); });
        ASSERT_TRUE(portal.WaitReports(1));
        // "1" goes on for a minute: only a stop ends it now.
        if (answer == std::string("1")) {
            EXPECT_FALSE(worker.Ended());
            worker.RequestStop();
        }
        ASSERT_EQ(told.get_future().wait_for(zelvane::testing::Patient(10s)),
                  std::future_status::ready);
        EXPECT_TRUE(worker.Ended());
    }
}

TEST(Heartbeat, ValuesArriveIntactWhateverTheirLength) {
    PortalStub portal({}, "0");
    std::atomic<int> heartbeat{1};
    const std::string long_tail(3000, '9');
    HeartbeatData data{"a b&c=d", "x+y%z/?#", "用户 " + long_tail};
    HeartbeatWorker worker(portal.Host(), data, heartbeat, 5ms);
    ASSERT_TRUE(EndsByItself(worker));
    auto reports = portal.reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].userid, data.user_id);
    EXPECT_EQ(reports[0].g_id, data.game_id);
    EXPECT_EQ(reports[0].f_id, data.f_id);
    EXPECT_EQ(reports[0].target,
              "/?m=game&c=heartbeat&userid=a%20b%26c%3Dd&g_id=x%2By%25z%2F%3F%23"
              "&f_id=%E7%94%A8%E6%88%B7%20" +
                  long_tail + "&type=cs");
}

TEST(Heartbeat, TwoWorkersReportSideBySide) {
    PortalStub portal({}, "1");
    std::atomic<int> heartbeat{1};
    auto count = [](const std::vector<Report>& reports, const std::string& user) {
        return std::count_if(reports.begin(), reports.end(),
                             [&](const Report& r) { return r.userid == user; });
    };
    {
        HeartbeatWorker first(portal.Host(), {"u1", "g1", "f1"}, heartbeat, 5ms);
        HeartbeatWorker second(portal.Host(), {"u2", "g2", "f2"}, heartbeat, 5ms);
        ASSERT_TRUE(portal.WaitUntil(
            [&](const auto& r) { return count(r, "u1") >= 3 && count(r, "u2") >= 3; }));
    }
    for (const Report& r : portal.reports()) {
        EXPECT_EQ(r.g_id, "g" + r.userid.substr(1));
        EXPECT_EQ(r.f_id, "f" + r.userid.substr(1));
    }
}

}  // namespace
}  // namespace zelvane
