#include "base/PrivateFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "common/Scoped.h"
#include "common/TempDir.h"

namespace zelvane {
namespace {

using namespace zelvane::testing;
namespace fs = std::filesystem;

// The permission bits of `path`, not following a link; -1 when nothing is there.
int ModeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// The web data folders are the player's alone, whatever was there before;
// where a part is not the player's own folder, nothing is made or changed
// in it, and the caller learns which part it was.
TEST(MakePrivateFolders, MakesOrClosesOwnFoldersAndRefusesAnyOther) {
    struct Case {
        const char* name;
        std::function<void(const std::string& home, const std::string& elsewhere)> make;
        const char* refused;  // below the home; nullptr when the folders are made
        bool needs_root = false;
    };
    const Case cases[] = {
        {"nothing yet", [](const std::string&, const std::string&) {}, nullptr},
        {"folders others can open",
         [](const std::string& home, const std::string&) {
             fs::create_directories(home + "/zelvane/web");
             ASSERT_EQ(::chmod((home + "/zelvane").c_str(), 0755), 0);
             ASSERT_EQ(::chmod((home + "/zelvane/web").c_str(), 0777), 0);
         },
         nullptr},
        {"a link in place of ours",
         [](const std::string& home, const std::string& elsewhere) {
             fs::create_directories(home);
             fs::create_directory_symlink(elsewhere, home + "/zelvane");
         },
         "/zelvane"},
        {"a link in place of the last",
         [](const std::string& home, const std::string& elsewhere) {
             fs::create_directories(home + "/zelvane");
             fs::create_directory_symlink(elsewhere, home + "/zelvane/web");
         },
         "/zelvane/web"},
        {"a file in place of ours",
         [](const std::string& home, const std::string&) {
             fs::create_directories(home);
             WriteFile(home + "/zelvane", "x");
         },
         "/zelvane"},
        {"another user's folder",
         [](const std::string& home, const std::string&) {
             fs::create_directories(home + "/zelvane");
             ASSERT_EQ(::chmod((home + "/zelvane").c_str(), 0755), 0);
             ASSERT_EQ(::chown((home + "/zelvane").c_str(), 12345, 12345), 0);
         },
         "/zelvane", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needs_root && ::geteuid() != 0) continue;
        TempDir dir;
        const std::string home = dir.File("data"), elsewhere = dir.File("elsewhere");
        ASSERT_EQ(::mkdir(elsewhere.c_str(), 0755), 0);
        c.make(home, elsewhere);
        const int home_mode = ModeOf(home);
        const int zelvane_mode = ModeOf(home + "/zelvane");

        std::string refused = "unset";
        const std::string made = MakePrivateFolders(home, {"zelvane", "web"}, refused);
        if (!c.refused) {
            EXPECT_EQ(made, home + "/zelvane/web");
            EXPECT_EQ(refused, "");
            // The home is the user's: made as the XDG rules ask, else left be.
            EXPECT_EQ(ModeOf(home), home_mode == -1 ? 0700 : home_mode);
            EXPECT_EQ(ModeOf(home + "/zelvane"), 0700);
            EXPECT_EQ(ModeOf(home + "/zelvane/web"), 0700);
            continue;
        }
        EXPECT_EQ(made, "");
        EXPECT_EQ(refused, home + c.refused);
        EXPECT_EQ(ListDir(elsewhere), "");
        EXPECT_EQ(ModeOf(elsewhere), 0755);
        if (std::string(c.refused) == "/zelvane") {
            EXPECT_EQ(ModeOf(home + "/zelvane"), zelvane_mode);
            if (fs::is_directory(fs::symlink_status(home + "/zelvane"))) {
                EXPECT_EQ(ListDir(home + "/zelvane"), "");
            }
        }
    }
}

// A home that is no absolute path is no home: nothing is made where the
// program happens to run.
TEST(MakePrivateFolders, ARelativeHomeMakesNothing) {
    TempDir dir;
    ScopedCwd cwd(dir.path());
    for (const char* home : {"", ".", "data"}) {
        std::string refused;
        EXPECT_EQ(MakePrivateFolders(home, {"zelvane", "web"}, refused), "");
        EXPECT_EQ(refused, home);
    }
    EXPECT_EQ(ListDir(dir.path()), "");
}

}  // namespace
}  // namespace zelvane
