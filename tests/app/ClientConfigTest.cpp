#include "app/ClientConfig.h"

#include <gtest/gtest.h>

#include <climits>

#include "TempDir.h"

namespace zelvane {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

TEST(ParseInstallerName, SplitsStemAtFirstUnderscore) {
    struct {
        const char* name;
        const char* uid;
        const char* suid;
    } cases[] = {
        {"123_7.exe", "123", "7"},
        {"a_b_c.exe", "a", "b_c"},
        {"a_b.c.exe", "a", "b.c"},
        {"a_b", "a", "b"},
        {"abc.exe", "abc", ""},
        {"_x.exe", "", "x"},
        {"a_.exe", "a", ""},
        {".exe", "", ""},
        {"", "", ""},
        {"玩家_服.exe", "玩家", "服"},
    };
    for (const auto& c : cases) {
        InstallerName parsed = ParseInstallerName(c.name);
        EXPECT_EQ(parsed.uid, c.uid) << c.name;
        EXPECT_EQ(parsed.suid, c.suid) << c.name;
    }
}

struct StartCase {
    const char* name;
    std::string before;  // "<none>": no file
    const char* uid;
    const char* suid;
    int hotkey;
    const char* hotkey_name;
    std::string after;  // "<same>": the file must not change
};

class ReadAtStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(ReadAtStart, HoldsAndWritesWhatTheLauncherNeeds) {
    const StartCase& c = GetParam();
    TempDir dir;
    const std::string ini = dir.File("static.ini");
    if (c.before != "<none>") WriteFile(ini, c.before);

    ClientConfig config = ReadClientConfig(ini);
    EXPECT_EQ(config.uid, c.uid);
    EXPECT_EQ(config.suid, c.suid);
    EXPECT_EQ(config.hotkey, c.hotkey);
    EXPECT_EQ(config.hotkey_name, c.hotkey_name);
    EXPECT_EQ(ReadFile(ini), c.after == "<same>" ? c.before : c.after);

    // Every later start reads the same identity and leaves the file alone.
    const std::string settled = ReadFile(ini);
    ClientConfig later = ReadClientConfig(ini);
    EXPECT_EQ(later.uid, c.uid);
    EXPECT_EQ(later.suid, c.suid);
    EXPECT_EQ(ReadFile(ini), settled);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadAtStart,
    ::testing::Values(
        StartCase{"worked_example", "[qzta]\nfilename=123_7.exe\n", "123", "7", 121, "F10",
                  "[qzta]\nfilename=7\nstart=1\nuid=123\n"},
        StartCase{"no_file", "<none>", "", "", 121, "F10", "[qzta]\nstart=1\nfilename=\nuid=\n"},
        StartCase{"no_underscore", "[qzta]\nfilename=abc.exe\n", "abc", "", 121, "F10",
                  "[qzta]\nfilename=\nstart=1\nuid=abc\n"},
        StartCase{"start_2_splits_again", "[qzta]\nstart=2\nfilename=a_b.c.exe\nuid=old\n", "a",
                  "b.c", 121, "F10", "[qzta]\nstart=1\nfilename=b.c\nuid=a\n"},
        StartCase{"later_start",
                  "[qzta]\nstart=1\nfilename=7\nuid=123\nhotkey=131193\nhotName=Ctrl + F10\n",
                  "123", "7", 131193, "Ctrl + F10", "<same>"},
        StartCase{"start_1_with_blanks_and_text", "[qzta]\nstart = 1x\nfilename=9\nuid=8\n", "8",
                  "9", 121, "F10", "<same>"},
        StartCase{"empty_hotkey_means_none", "[qzta]\nstart=1\nhotkey=\nhotName=无\n", "", "", -1,
                  "无", "<same>"},
        StartCase{"hotkey_not_a_number", "[qzta]\nstart=1\nhotkey=F10\n", "", "", 0, "F10",
                  "<same>"},
        StartCase{"hotkey_clamped", "[qzta]\nstart=1\nhotkey=99999999999\n", "", "", INT_MAX, "F10",
                  "<same>"},
        StartCase{
            "crlf_and_other_lines_kept",
            "; installer\r\n[QZTA]\r\nFileName=5_6.exe\r\n\r\n[other]\r\nk=v\r\n", "5", "6", 121,
            "F10",
            "; installer\r\n[QZTA]\r\nFileName=6\r\nstart=1\r\nuid=5\r\n\r\n[other]\r\nk=v\r\n"}),
    [](const auto& info) { return info.param.name; });

TEST(ReadClientConfig, UnwritableFolderStillGivesTheValuesAndRetriesNextStart) {
    TempDir dir;
    WriteFile(dir.File("blocker"), "x");
    const std::string ini = dir.File("blocker") + "/static.ini";
    for (int start = 0; start < 2; ++start) {
        ClientConfig config = ReadClientConfig(ini);
        EXPECT_EQ(config.hotkey, 121);
        EXPECT_EQ(config.hotkey_name, "F10");
        EXPECT_EQ(config.uid, "");
    }
}

TEST(ReadClientConfig, EmptyPathReadsEmptyStringsAndWritesNothing) {
    ClientConfig config = ReadClientConfig("");
    EXPECT_EQ(config.hotkey, -1);
    EXPECT_EQ(config.hotkey_name, "");
}

TEST(ModuleDir, IsTheFolderOfThisProgram) {
    std::string dir = ModuleDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    EXPECT_EQ(dir.front(), '/');
}

}  // namespace
}  // namespace zelvane
