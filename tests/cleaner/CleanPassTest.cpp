#include "cleaner/CleanPass.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "common/Patience.h"
#include "common/TempDir.h"

namespace zelvane {
namespace {

using namespace std::chrono_literals;
using namespace zelvane::testing;
namespace fs = std::filesystem;

// Whether the worker kept its promise within a time no working pass comes
// near: a pass that hangs fails here instead of holding the suite up.
bool Arrives(std::promise<void>& promise) {
    return promise.get_future().wait_for(zelvane::testing::Patient(60s)) ==
           std::future_status::ready;
}

class CleanPassTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(folder + "/web/WebKitCache");
        WriteFile(folder + "/web/WebKitCache/record", "x");
    }

    void Note(const std::string& what) {
        std::lock_guard lock(mutex);
        events.push_back(what);
    }

    std::vector<std::string> Events() {
        std::lock_guard lock(mutex);
        return events;
    }

    CleanPass::Work TheWork(bool trim_ok) {
        CleanPass::Work work;
        work.trimMemory = [this, trim_ok] {
            Note(fs::exists(folder + "/web") ? "trim, folder full" : "trim, folder empty");
            trimmed.set_value();
            return trim_ok;
        };
        work.cacheFolder = folder;
        work.pause = 1ms;
        work.enginesTimeout = 1h;
        return work;
    }

    CleanPass::Reports TheReports() {
        return {[this] { Note("trim failed"); },
                [this] {
                    Note(fs::exists(folder + "/web") ? "finished, folder full"
                                                     : "finished, folder empty");
                    finished.set_value();
                }};
    }

    TempDir dir;
    const std::string folder = dir.path() + "/zelvane";
    std::mutex mutex;
    std::vector<std::string> events;
    std::promise<void> trimmed;
    std::promise<void> finished;
};

TEST_F(CleanPassTest, TrimsThenEmptiesTheFolderOnceTheEnginesAreDone) {
    CleanPass pass;
    ASSERT_TRUE(pass.Start(TheWork(false), TheReports()));
    ASSERT_TRUE(Arrives(trimmed));
    // One pass at a time: the second click starts nothing.
    EXPECT_FALSE(pass.Start(TheWork(true), TheReports()));
    EXPECT_TRUE(pass.running());
    pass.EnginesCleared();
    ASSERT_TRUE(Arrives(finished));
    // A failed trim is told, and the pass still goes on.
    EXPECT_EQ(Events(), (std::vector<std::string>{"trim, folder full", "trim failed",
                                                  "finished, folder empty"}));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_FALSE(pass.running());

    // The next pass may start once this one has reported.
    trimmed = {};
    finished = {};
    WriteFile(folder + "/again", "x");
    ASSERT_TRUE(pass.Start(TheWork(true), TheReports()));
    pass.EnginesCleared();
    ASSERT_TRUE(Arrives(finished));
    EXPECT_FALSE(fs::exists(folder + "/again"));
}

TEST_F(CleanPassTest, AnEngineThatNeverAnswersHoldsThePassUpOnlyUntilTheTimeOut) {
    CleanPass pass;
    CleanPass::Work work = TheWork(true);
    work.enginesTimeout = 20ms;
    ASSERT_TRUE(pass.Start(work, TheReports()));
    ASSERT_TRUE(Arrives(finished));
    EXPECT_EQ(Events(), (std::vector<std::string>{"trim, folder full", "finished, folder empty"}));
}

TEST_F(CleanPassTest, StoppingWaitsForTheWorkerAndNothingIsReportedAfter) {
    {
        CleanPass pass;
        ASSERT_TRUE(pass.Start(TheWork(true), TheReports()));
        ASSERT_TRUE(Arrives(trimmed));
        pass.Stop();
        EXPECT_FALSE(pass.running());
        EXPECT_EQ(Events(), std::vector<std::string>{"trim, folder full"});
        // Stopped while it waited for the engines: the folder was not touched.
        EXPECT_TRUE(fs::exists(folder + "/web/WebKitCache/record"));
    }
    // Going away mid-pass stops it the same way.
    trimmed = {};
    CleanPass::Work work = TheWork(true);
    work.enginesTimeout = 0ms;
    work.pause = 1h;
    auto pass = std::make_unique<CleanPass>();
    ASSERT_TRUE(pass->Start(work, TheReports()));
    ASSERT_TRUE(Arrives(trimmed));
    pass.reset();
    EXPECT_EQ(Events().size(), 2u);
}

}  // namespace
}  // namespace zelvane
