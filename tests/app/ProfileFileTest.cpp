#include "base/ProfileFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <functional>

#include "app/Utf16File.h"
#include "common/TempDir.h"

namespace zelvane {
namespace {

using testing::ListDir;
using testing::ReadFile;
using testing::TempDir;
using testing::Utf16LeFile;
using testing::WriteFile;

struct ReadCase {
    const char* name;
    std::string content;
    const char* section;
    const char* key;
    std::string expected;  // "<default>" when the default must come back
};

class ProfileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ProfileRead, FollowsTheProfileRules) {
    const ReadCase& c = GetParam();
    TempDir dir;
    WriteFile(dir.File("static.ini"), c.content);
    ProfileFile file(dir.File("static.ini"));
    EXPECT_EQ(file.GetString(c.section, c.key, "<default>"), c.expected);
}

const std::string k300(300, 'x');
const std::string kChinese300 = [] {
    std::string s;
    for (int i = 0; i < 300; ++i) s += "键";
    return s;
}();

INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileRead,
    ::testing::Values(
        ReadCase{"plain", "[qzta]\nuid=123\n", "qzta", "uid", "123"},
        ReadCase{"section_case", "[QZTA]\nuid=1\n", "qzta", "uid", "1"},
        ReadCase{"key_case", "[qzta]\nHotName=Ctrl\n", "qzta", "hotname", "Ctrl"},
        ReadCase{"blanks_trimmed", "  [ qzta ]  \n\t uid \t=  a b  \n", "qzta", "uid", "a b"},
        ReadCase{"quotes_dropped", "[qzta]\nuid=\"12 3\"\n", "qzta", "uid", "12 3"},
        ReadCase{"lone_quote_kept", "[qzta]\nuid=\"12\n", "qzta", "uid", "\"12"},
        ReadCase{"first_duplicate_key", "[qzta]\nuid=1\nuid=2\n", "qzta", "uid", "1"},
        ReadCase{"first_duplicate_section", "[qzta]\na=1\n[qzta]\nuid=2\n", "qzta", "uid",
                 "<default>"},
        ReadCase{"other_section", "[other]\nuid=1\n", "qzta", "uid", "<default>"},
        ReadCase{"key_before_any_section", "uid=1\n[qzta]\n", "qzta", "uid", "<default>"},
        ReadCase{"line_without_equals", "[qzta]\nuid\nuid=5\n", "qzta", "uid", "5"},
        ReadCase{"comment_line", "[qzta]\n;uid=1\nuid=2\n", "qzta", "uid", "2"},
        ReadCase{"empty_value", "[qzta]\nhotkey=\n", "qzta", "hotkey", ""},
        ReadCase{"equals_in_value", "[qzta]\nurl=a=b\n", "qzta", "url", "a=b"},
        ReadCase{"crlf", "[qzta]\r\nuid=7\r\nx=1\r\n", "qzta", "uid", "7"},
        ReadCase{"bom", "\xEF\xBB\xBF[qzta]\nuid=8\n", "qzta", "uid", "8"},
        ReadCase{"utf16le_bom", Utf16LeFile(u"[QZTA]\r\nuid = 玩家\U0001F600\r\n"), "qzta", "uid",
                 "玩家\U0001F600"},
        // A broken last half unit is no character.
        ReadCase{"utf16le_odd_length", Utf16LeFile(u"[qzta]\r\nuid=9") + "x", "qzta", "uid", "9"},
        ReadCase{"no_final_newline", "[qzta]\nuid=9", "qzta", "uid", "9"},
        ReadCase{"cut_at_259", "[qzta]\nv=" + k300 + "\n", "qzta", "v", std::string(259, 'x')},
        ReadCase{"cut_counts_characters", "[qzta]\nv=" + kChinese300 + "\n", "qzta", "v",
                 kChinese300.substr(0, 259 * 3)},
        ReadCase{"binary_garbage", std::string("\x00\xff[q\x00zta]\n\x01=\x02\n", 14), "qzta",
                 "uid", "<default>"},
        ReadCase{"empty_file", "", "qzta", "uid", "<default>"}),
    [](const auto& test) { return test.param.name; });

TEST(ProfileFile, MissingFileGivesDefaults) {
    TempDir dir;
    ProfileFile file(dir.File("none.ini"));
    EXPECT_EQ(file.GetString("qzta", "hotName", "F10"), "F10");
    EXPECT_EQ(file.GetInt("qzta", "start", -1), -1);
}

TEST(ProfileFile, IntegerRule) {
    struct {
        const char* value;
        int expected;
    } cases[] = {{"1", 1},
                 {" 12abc", 12},
                 {"-5", -5},
                 {"+7", 7},
                 {"abc", 0},
                 {"0x10", 0},
                 {"", -1},
                 {"2147483648", INT_MAX},
                 {"-99999999999", INT_MIN},
                 {"007", 7}};
    TempDir dir;
    for (const auto& c : cases) {
        WriteFile(dir.File("a.ini"), std::string("[s]\nk=") + c.value + "\n");
        ProfileFile file(dir.File("a.ini"));
        EXPECT_EQ(file.GetInt("s", "k", -1), c.expected) << "value '" << c.value << "'";
    }
    EXPECT_EQ(ParseLeadingInt("\t\n 42"), 42);
    EXPECT_EQ(ParseLeadingInt("-"), 0);
}

TEST(ProfileFile, CutNeverSplitsACharacter) {
    EXPECT_EQ(CutUtf8("ab键c", 3), "ab键");
    EXPECT_EQ(CutUtf8("ab键c", 2), "ab");
    // A broken sequence counts its lead byte as one character and is not overrun.
    EXPECT_EQ(CutUtf8("\xE9", 5), "\xE9");
}

struct WriteCase {
    const char* name;
    std::string before;
    std::string after;
};

class ProfileWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(ProfileWrite, ChangesOnlyWhatItWrites) {
    const WriteCase& c = GetParam();
    TempDir dir;
    if (c.before != "<none>") WriteFile(dir.File("static.ini"), c.before);
    ProfileFile file(dir.File("static.ini"));
    ASSERT_TRUE(file.WriteAll("qzta", {{"start", "1"}, {"uid", "42"}}));
    EXPECT_EQ(ReadFile(dir.File("static.ini")), c.after);
    EXPECT_EQ(ListDir(dir.path()), "static.ini ");  // no temporary file left
    // What was written reads back.
    ProfileFile again(dir.File("static.ini"));
    EXPECT_EQ(again.GetString("qzta", "uid", ""), "42");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileWrite,
    ::testing::Values(
        WriteCase{"creates_file", "<none>", "[qzta]\nstart=1\nuid=42\n"},
        WriteCase{"adds_section_after_others", "; note\n[other]\nk=v\n",
                  "; note\n[other]\nk=v\n\n[qzta]\nstart=1\nuid=42\n"},
        WriteCase{"replaces_keeping_spelling", "[QZTA]\nUID = 7\nhotkey=121\n",
                  "[QZTA]\nUID=42\nhotkey=121\nstart=1\n"},
        WriteCase{"inserts_before_blank_separator", "[qzta]\nhotkey=121\n\n[b]\nx=1\n",
                  "[qzta]\nhotkey=121\nstart=1\nuid=42\n\n[b]\nx=1\n"},
        WriteCase{"keeps_crlf_and_bom", "\xEF\xBB\xBF[qzta]\r\nhotName=F10\r\n",
                  "\xEF\xBB\xBF[qzta]\r\nhotName=F10\r\nstart=1\r\nuid=42\r\n"},
        // Lone surrogates, which Windows keeps, are written back as they were.
        WriteCase{
            "keeps_utf16le_bom",
            Utf16LeFile(u"; \xD800\xDC00 \xDFFF\xD800x\xD800\r\n[qzta]\r\nhotName=老板\r\n"),
            Utf16LeFile(u"; \xD800\xDC00 "
                        u"\xDFFF\xD800x\xD800\r\n[qzta]\r\nhotName=老板\r\nstart=1\r\nuid=42\r\n")},
        WriteCase{"keeps_lines_without_equals", "[qzta]\ngarbage line\nstart=0\n",
                  "[qzta]\ngarbage line\nstart=1\nuid=42\n"},
        WriteCase{"no_final_newline", "[qzta]\nstart=2", "[qzta]\nstart=1\nuid=42\n"}),
    [](const auto& test) { return test.param.name; });

TEST(ProfileFile, FailedWriteLeavesFileAndMemoryAsTheyWere) {
    TempDir dir;
    // A path below a regular file cannot be written, even by root.
    WriteFile(dir.File("blocker"), "x");
    ProfileFile nowhere(dir.File("blocker") + "/static.ini");
    EXPECT_FALSE(nowhere.Write("qzta", "start", "1"));
    EXPECT_FALSE(nowhere.Find("qzta", "start").has_value());
    EXPECT_EQ(ListDir(dir.path()), "blocker ");

    ProfileFile empty_path("");
    EXPECT_FALSE(empty_path.Write("qzta", "start", "1"));
}

TEST(ProfileFile, HugeFileIsNeitherReadNorRewritten) {
    TempDir dir;
    std::string huge = "[qzta]\nuid=1\n" + std::string(ProfileFile::kMaxFileBytes, ';');
    WriteFile(dir.File("static.ini"), huge);
    ProfileFile file(dir.File("static.ini"));
    EXPECT_EQ(file.GetString("qzta", "uid", "def"), "def");
    EXPECT_FALSE(file.Write("qzta", "uid", "2"));
    EXPECT_EQ(ReadFile(dir.File("static.ini")).size(), huge.size());
}

TEST(ProfileFile, WritesThroughASymlinkAndKeepsThePermissions) {
    TempDir dir;
    WriteFile(dir.File("real.ini"), "[qzta]\n");
    ASSERT_EQ(::chmod(dir.File("real.ini").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("real.ini", dir.File("static.ini").c_str()), 0);
    ProfileFile file(dir.File("static.ini"));
    ASSERT_TRUE(file.Write("qzta", "uid", "5"));
    struct stat st {};
    ASSERT_EQ(::lstat(dir.File("static.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat(dir.File("real.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadFile(dir.File("real.ini")), "[qzta]\nuid=5\n");
}

TEST(ProfileFile, ANewFileIsThePlayersAloneWhateverTheUmask) {
    TempDir dir;
    const mode_t old_mask = ::umask(0);
    ProfileFile file(dir.File("static.ini"));
    const bool written = file.Write("qzta", "uid", "5");
    ::umask(old_mask);
    ASSERT_TRUE(written);
    struct stat st {};
    ASSERT_EQ(::stat(dir.File("static.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

constexpr uid_t kOtherUser = 12345;

// Another user's file may name any portal host; another user's link may lead
// to any file the player can write (the player's .profile, say), and an own
// link may lead to another user's file. None of them is read or written.
TEST(ProfileFile, AFileOrLinkOfAnotherUserIsNeitherReadNorWritten) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can make files of another user";
    struct Case {
        const char* name;
        std::function<void(const TempDir& dir)> make;
    };
    const std::string text = "[qzta]\nhotkey=122\n[hosts]\nportal=portal.test\n";
    const Case cases[] = {
        {"file",
         [&](const TempDir& dir) {
             WriteFile(dir.File("static.ini"), text);
             ASSERT_EQ(::chown(dir.File("static.ini").c_str(), kOtherUser, kOtherUser), 0);
         }},
        {"link to the player's file",
         [&](const TempDir& dir) {
             WriteFile(dir.File("profile"), text);
             ASSERT_EQ(::symlink("profile", dir.File("static.ini").c_str()), 0);
             ASSERT_EQ(::lchown(dir.File("static.ini").c_str(), kOtherUser, kOtherUser), 0);
         }},
        {"own link to the other user's file",
         [&](const TempDir& dir) {
             WriteFile(dir.File("profile"), text);
             ASSERT_EQ(::chown(dir.File("profile").c_str(), kOtherUser, kOtherUser), 0);
             ASSERT_EQ(::symlink("profile", dir.File("static.ini").c_str()), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.make(dir);
        const std::string names = ListDir(dir.path());
        ProfileFile file(dir.File("static.ini"));
        EXPECT_EQ(file.GetInt("qzta", "hotkey", 0), 0);
        EXPECT_FALSE(file.Find("hosts", "portal").has_value());
        EXPECT_FALSE(file.Write("qzta", "uid", "5"));
        EXPECT_FALSE(file.Find("qzta", "uid").has_value());
        EXPECT_EQ(ReadFile(dir.File("static.ini")), text);
        EXPECT_EQ(ListDir(dir.path()), names);
        // As the packaged file under the player's own, it gives nothing either.
        ProfileFile over(dir.File("own.ini"), dir.File("static.ini"));
        EXPECT_EQ(over.GetInt("qzta", "hotkey", 0), 0);
        EXPECT_FALSE(over.Find("hosts", "portal").has_value());
    }
}

// Another user keeps swapping, by rename(2), the player's static.ini with a
// link of theirs to the player's .profile while the player writes. Whatever
// the name is at any moment, no write may land in the .profile.
TEST(ProfileFile, NamesSwappedDuringWritesNeverRedirectOne) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can act as another user";
    // In memory where there is room: twenty thousand synced writes to a disk
    // take minutes.
    TempDir dir(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "");
    const std::string shared = dir.File("shared"), victim = dir.File("profile");
    ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
    WriteFile(victim, "export PATH\n");
    WriteFile(shared + "/static.ini", "[qzta]\nstart=1\n");
    ProfileFile file(shared + "/static.ini");

    const int folder = ::open(shared.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    int ready[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    const pid_t swapper = ::fork();
    ASSERT_GE(swapper, 0);
    if (swapper == 0) {
        // The other user reaches the folder through the descriptor: the
        // test's folders above it are closed to them.
        if (::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0) ::_exit(1);
        if (::write(ready[1], "x", 1) != 1) ::_exit(1);
        auto is_link = [&](const char* name) {
            struct stat st {};
            return ::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
        };
        for (;;) {
            // A write that took the name while it was the link left an older
            // file of the player's where the link had been swapped to: make
            // the link again in its place.
            if (!is_link("static.ini") && !is_link("bait")) {
                ::unlinkat(folder, "bait", 0);
                ::symlinkat(victim.c_str(), folder, "bait");
            }
            ::renameat2(folder, "static.ini", folder, "bait", RENAME_EXCHANGE);
        }
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    int written = 0, refused = 0;
    for (int i = 0; i < 20000; ++i) {
        (file.Write("qzta", "uid", std::to_string(i)) ? written : refused) += 1;
    }
    ::kill(swapper, SIGKILL);
    int status = 0;
    ::waitpid(swapper, &status, 0);
    ::close(folder);
    EXPECT_EQ(ReadFile(victim), "export PATH\n");
    // Both sides of the race were met.
    EXPECT_GT(written, 0);
    EXPECT_GT(refused, 0);
    // No temporary file is left behind (the swapper may have been stopped
    // before it made its link again).
    std::string names = ListDir(shared);
    if (names.starts_with("bait ")) names.erase(0, 5);
    EXPECT_EQ(names, "static.ini ");
}

// What leaves the file is text, whatever bytes are in it; the lines not
// written keep their bytes, so a write gives them back as they were.
TEST(ProfileFile, ValuesComeOutAsValidUtf8AndOtherLinesKeepTheirBytes) {
    const struct {
        const char* name;
        std::string before;
        std::string value;
        std::string after;
    } cases[] = {
        {"utf8", "[qzta]\nhotName=a\xFF\xC0\x80z\n", "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz",
         "[qzta]\nhotName=a\xFF\xC0\x80z\nuid=5\n"},
        // A lone surrogate, which Windows keeps.
        {"utf16le", Utf16LeFile(u"[qzta]\r\nhotName=a\xD800z\r\n"),
         "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz",
         Utf16LeFile(u"[qzta]\r\nhotName=a\xD800z\r\nuid=5\r\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFile(dir.File("static.ini"), c.before);
        ProfileFile file(dir.File("static.ini"));
        EXPECT_EQ(file.Find("qzta", "hotName"), c.value);
        EXPECT_EQ(file.GetString("qzta", "hotName", ""), c.value);
        ASSERT_TRUE(file.Write("qzta", "uid", "5"));
        EXPECT_EQ(ReadFile(dir.File("static.ini")), c.after);
        // Packaged values come out as text too.
        ProfileFile over(dir.File("none.ini"), dir.File("static.ini"));
        EXPECT_EQ(over.Find("qzta", "hotName"), c.value);
    }
}

}  // namespace
}  // namespace zelvane
