#include "cleaner/CacheFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>

#include "cleaner/CleanPass.h"
#include "common/Patience.h"
#include "common/Scoped.h"
#include "common/TempDir.h"

namespace zelvane {
namespace {

using namespace zelvane::testing;
namespace fs = std::filesystem;

TEST(ClientCacheFolder, TakesOnlyAnAbsoluteCacheHome) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* folder;
    };
    const Case cases[] = {
        {"/c", "/h", "/c/zelvane"},
        {"/c//", "/h", "/c/zelvane"},
        {"/", "/h", "/zelvane"},
        // Relative and empty values are no cache home at all.
        {".", "/h", "/h/.cache/zelvane"},
        {"cache", "/h/", "/h/.cache/zelvane"},
        {"", "/h", "/h/.cache/zelvane"},
        {nullptr, "/h", "/h/.cache/zelvane"},
        // Without an absolute home either, nothing is ours to clean.
        {".", ".", ""},
        {nullptr, "", ""},
        {nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " " + (c.home ? c.home : "(unset)"));
        EXPECT_EQ(ClientCacheFolder(c.xdg, c.home), c.folder);
    }
}

// One cleaning pass of the client, on the folder it finds for itself.
void RunPass() {
    CleanPass pass;
    CleanPass::Work work;
    work.cacheFolder = ClientCacheFolder();
    work.pause = {};
    work.enginesTimeout = {};
    std::promise<void> finished;
    ASSERT_TRUE(pass.Start(work, {{}, [&] { finished.set_value(); }}));
    // A pass that hangs fails here instead of holding the suite up.
    ASSERT_EQ(finished.get_future().wait_for(zelvane::testing::Patient(std::chrono::seconds(60))),
              std::future_status::ready);
}

// The client is started from a folder another user shares, where a link
// named like our cache folder leads to someone's home, and its cache home is
// set to odd values. Only a folder of our own under an absolute cache home is
// ever emptied.
TEST(ClientCacheFolder, ThePassEmptiesOnlyOurOwnFolder) {
    TempDir dir;
    const std::string victim = dir.File("victim"), shared = dir.File("shared"),
                      home = dir.File("home"), own = home + "/.cache/zelvane";
    fs::create_directories(victim);
    fs::create_directories(shared);
    fs::create_directory_symlink(victim, shared + "/zelvane");
    struct Case {
        const char* name;
        std::optional<std::string> xdg;  // unset when empty
        // Makes the cache home's "zelvane"; returns the path of a file in it
        // that must survive, or "" when the pass should empty it.
        std::function<std::string(const std::string& cache)> make;
        bool needs_root = false;
    };
    auto own_folder = [](const std::string& cache) {
        fs::create_directories(cache + "/zelvane/web");
        WriteFile(cache + "/zelvane/web/entry", "x");
        return std::string();
    };
    const Case cases[] = {
        {"absolute", dir.File("cache"), own_folder},
        {"relative", ".", {}},
        {"relative below", "sub/..", {}},
        {"empty", "", {}},
        {"unset", std::nullopt, {}},
        {"a link at the top", dir.File("linked"),
         [&](const std::string& cache) {
             fs::create_directories(cache);
             fs::create_directory_symlink(victim, cache + "/zelvane");
             return std::string();
         }},
        {"a link to our own folder", dir.File("linked-own"),
         [&](const std::string& cache) {
             own_folder(dir.File("real"));
             fs::create_directories(cache);
             fs::create_directory_symlink(dir.File("real/zelvane"), cache + "/zelvane");
             return dir.File("real/zelvane/web/entry");
         }},
        {"a file at the top", dir.File("filed"),
         [&](const std::string& cache) {
             fs::create_directories(cache);
             WriteFile(cache + "/zelvane", "x");
             return cache + "/zelvane";
         }},
        {"a folder of another owner", dir.File("other"),
         [&](const std::string& cache) {
             own_folder(cache);
             for (const char* path : {"/zelvane", "/zelvane/web", "/zelvane/web/entry"}) {
                 EXPECT_EQ(::chown((cache + path).c_str(), 65534, 65534), 0);
             }
             return cache + "/zelvane/web/entry";
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only root can give a folder to another user.
        if (c.needs_root && ::geteuid() != 0) continue;
        fs::create_directories(shared + "/sub");
        WriteFile(victim + "/.profile", "mine");
        own_folder(home + "/.cache");
        const std::string survivor = c.make ? c.make(*c.xdg) : std::string();
        const bool cache_home_is_ours = c.xdg && !c.xdg->empty() && c.xdg->front() == '/';

        {
            ScopedCwd cwd(shared);
            ScopedEnv xdg("XDG_CACHE_HOME", c.xdg ? c.xdg->c_str() : nullptr);
            ScopedEnv user_home("HOME", home.c_str());
            RunPass();
        }
        EXPECT_EQ(ReadFile(victim + "/.profile"), "mine");
        EXPECT_TRUE(fs::is_symlink(shared + "/zelvane"));
        if (!survivor.empty()) {
            EXPECT_TRUE(fs::exists(survivor));
        }
        if (c.name == std::string("absolute")) {
            EXPECT_EQ(ListDir(*c.xdg + "/zelvane"), "");
        }
        // A cache home that is no absolute path falls back to the home's.
        EXPECT_EQ(ListDir(own), cache_home_is_ours ? "web " : "");
    }
}

}  // namespace
}  // namespace zelvane
