#include "cleaner/DeleteFolderContents.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "common/TempDir.h"

namespace zelvane {
namespace {

using namespace zelvane::testing;
namespace fs = std::filesystem;

// Every entry below `root`, links not followed: folders end in '/', links
// in '@'.
std::set<std::string> Tree(const std::string& root) {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        std::string name = fs::relative(e.path(), root);
        if (e.is_symlink()) {
            name += '@';
        } else if (e.is_directory()) {
            name += '/';
        }
        out.insert(name);
    }
    return out;
}

// Sets or clears the file's immutable flag, which keeps even root from
// deleting it. False where the file system or our privileges do not allow it.
bool SetImmutable(const std::string& path, bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

// Runs `body` in a child process that cannot override file permissions, as
// a player's process cannot: root's permission overrides are dropped. True
// when the body returned true.
bool InProcessWithoutPermissionOverrides(const std::function<bool()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct caps[2] = {};
        if (::syscall(SYS_capget, &header, caps) != 0) ::_exit(2);
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
            caps[cap / 32].effective &= ~(1u << (cap % 32));
        }
        if (::syscall(SYS_capset, &header, caps) != 0) ::_exit(2);
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

class DeleteFolderContentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(cache + "/sub/deep");
        fs::create_directories(outside + "/folder");
        WriteFile(outside + "/folder/keep.txt", "outside");
        WriteFile(outside + "/file.txt", "outside");
    }

    void TearDown() override {
        if (immutable) SetImmutable(*immutable, false);
    }

    TempDir dir;
    const std::string cache = dir.path() + "/cache";
    const std::string outside = dir.path() + "/outside";
    std::optional<std::string> immutable;
};

TEST_F(DeleteFolderContentsTest, EmptiesTheFolderKeepingDesktopIniAndNeverLeavingIt) {
    WriteFile(cache + "/a.bin", "x");
    WriteFile(cache + "/read-only.txt", "x");
    ::chmod((cache + "/read-only.txt").c_str(), 0444);
    WriteFile(cache + "/sub/deep/entry", "x");
    WriteFile(cache + "/sub/gone", "x");
    fs::create_directories(cache + "/empty/er");
    // At any depth and in any case; its folders stay because they are not
    // empty.
    WriteFile(cache + "/desktop.ini", "x");
    WriteFile(cache + "/sub/deep/Desktop.INI", "x");
    // Links to a folder and to a file outside, and one to nowhere: the links
    // go, what they point at stays.
    fs::create_directory_symlink(outside + "/folder", cache + "/to-folder");
    fs::create_symlink(outside + "/file.txt", cache + "/to-file");
    fs::create_symlink(cache + "/nothing", cache + "/dangling");
    fs::create_directories(cache + "/sub/links");
    fs::create_directory_symlink("../../../outside", cache + "/sub/links/up");

    ASSERT_TRUE(DeleteFolderContents(cache, false));

    EXPECT_EQ(Tree(cache),
              (std::set<std::string>{"desktop.ini", "sub/", "sub/deep/", "sub/deep/Desktop.INI"}));
    EXPECT_EQ(Tree(outside), (std::set<std::string>{"file.txt", "folder/", "folder/keep.txt"}));
    EXPECT_TRUE(fs::is_directory(cache));
}

TEST_F(DeleteFolderContentsTest, DesktopIniGoesWhenAsked) {
    WriteFile(cache + "/sub/deep/desktop.ini", "x");
    WriteFile(cache + "/DESKTOP.ini", "x");
    ASSERT_TRUE(DeleteFolderContents(cache, true));
    EXPECT_EQ(Tree(cache), std::set<std::string>{});
}

TEST_F(DeleteFolderContentsTest, AnEntryThatCannotBeDeletedIsSkipped) {
    WriteFile(cache + "/sub/deep/stuck", "x");
    WriteFile(cache + "/sub/deep/after", "x");
    WriteFile(cache + "/z-last", "x");
    if (!SetImmutable(cache + "/sub/deep/stuck", true)) {
        GTEST_SKIP() << "this file system or user cannot make a file undeletable";
    }
    immutable = cache + "/sub/deep/stuck";

    ASSERT_TRUE(DeleteFolderContents(cache, false));

    EXPECT_EQ(Tree(cache), (std::set<std::string>{"sub/", "sub/deep/", "sub/deep/stuck"}));
}

TEST_F(DeleteFolderContentsTest, AFolderSwappedForALinkWhileTheWalkRunsIsNotEntered) {
    WriteFile(cache + "/sub/deep/entry", "x");
    DeleteFolderOptions options;
    int swaps = 0;
    options.beforeOpenFolder = [&](int parent, const char* name) {
        if (std::string(name) != "sub") return;
        ++swaps;
        // Another program moves the folder away and leaves a link to a
        // folder outside in its place.
        ASSERT_EQ(::renameat(parent, "sub", parent, "../moved"), 0);
        ASSERT_EQ(::symlinkat((outside + "/folder").c_str(), parent, "sub"), 0);
    };

    ASSERT_TRUE(DeleteFolderContents(cache, options));

    EXPECT_EQ(swaps, 1);
    EXPECT_EQ(Tree(cache), std::set<std::string>{});
    EXPECT_EQ(Tree(outside), (std::set<std::string>{"file.txt", "folder/", "folder/keep.txt"}));
    EXPECT_EQ(Tree(dir.path() + "/moved"), (std::set<std::string>{"deep/", "deep/entry"}));
}

TEST_F(DeleteFolderContentsTest, ReadOnlyFoldersAreEmptiedWithoutPermissionOverrides) {
    WriteFile(cache + "/sub/deep/entry", "x");
    WriteFile(cache + "/sub/read-only.txt", "x");
    ::chmod((cache + "/sub/read-only.txt").c_str(), 0444);
    ::chmod((cache + "/sub/deep").c_str(), 0555);
    ::chmod((cache + "/sub").c_str(), 0555);
    // Without its write bit the top folder's entries could not go either.
    ::chmod(cache.c_str(), 0555);

    EXPECT_TRUE(
        InProcessWithoutPermissionOverrides([&] { return DeleteFolderContents(cache, false); }));

    EXPECT_EQ(Tree(cache), std::set<std::string>{});
}

TEST_F(DeleteFolderContentsTest, AFolderThatCannotBeOpenedGivesFalse) {
    EXPECT_FALSE(DeleteFolderContents(dir.path() + "/missing", false));
    WriteFile(dir.path() + "/plain", "x");
    EXPECT_FALSE(DeleteFolderContents(dir.path() + "/plain", false));
    EXPECT_TRUE(fs::exists(dir.path() + "/plain"));
}

TEST_F(DeleteFolderContentsTest, AStoppedWalkDeletesNoMore) {
    WriteFile(cache + "/a", "x");
    std::stop_source stop;
    stop.request_stop();
    EXPECT_TRUE(DeleteFolderContents(cache, DeleteFolderOptions{.stop = stop.get_token()}));
    EXPECT_TRUE(fs::exists(cache + "/a"));
}

}  // namespace
}  // namespace zelvane
