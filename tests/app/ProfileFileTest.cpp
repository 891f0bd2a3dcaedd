#include "base/ProfileFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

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
    [](const auto& info) { return info.param.name; });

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
    [](const auto& info) { return info.param.name; });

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

// Another user's link may lead to any file the player can write: the
// player's .profile, say. It is read, but never written through.
TEST(ProfileFile, ALinkOfAnotherUserIsNeverWrittenThrough) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can make a link of another user";
    TempDir dir;
    const std::string victim = dir.File("profile");
    WriteFile(victim, "[qzta]\nhotkey=122\n");
    ASSERT_EQ(::symlink(victim.c_str(), dir.File("static.ini").c_str()), 0);
    ASSERT_EQ(::lchown(dir.File("static.ini").c_str(), 65534, 65534), 0);
    ProfileFile file(dir.File("static.ini"));
    EXPECT_EQ(file.GetInt("qzta", "hotkey", 0), 122);
    EXPECT_FALSE(file.Write("qzta", "uid", "5"));
    EXPECT_FALSE(file.Find("qzta", "uid").has_value());
    EXPECT_EQ(ReadFile(victim), "[qzta]\nhotkey=122\n");
    EXPECT_EQ(ListDir(dir.path()), "profile static.ini ");
}

}  // namespace
}  // namespace zelvane
