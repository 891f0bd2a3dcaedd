/*
 * Tests how the client finds, reads and rewrites its static.ini. ParseInstallerName turns an
 * installer file name into a uid and a suid. ReadClientConfig reads the [qzta] section, and on a
 * first start replaces filename with the suid and adds start=1 and uid, keeping the file's other
 * lines, line endings and encoding; later starts leave the file as it is. LocateConfigFiles
 * chooses between a file beside the program and the player's copy under the config home, with the
 * program's file as a packaged fallback read through ProfileFile. Files that another user could
 * have planted are never written, and a file owned by another user is not read either.
 */
#include "app/ClientConfig.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <functional>
#include <future>
#include <ostream>
#include <string_view>

#include "app/Utf16File.h"
#include "common/Patience.h"
#include "common/TempDir.h"
#include "net/PortalEndpoints.h"

namespace zelvane {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::Utf16LeFile;
using testing::WriteFile;

// The stem is split at its first underscore, so "a_b_c.exe" gives "a" and "b_c". Only a final
// ".exe" is dropped, so "a_b.c.exe" keeps "b.c". A stem without an underscore is all uid, and an
// empty name gives two empty strings.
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
        // The name is streamed into each failure so that a failing row can be told apart from the
        // others.
        EXPECT_EQ(parsed.uid, c.uid) << c.name;
        EXPECT_EQ(parsed.suid, c.suid) << c.name;
    }
}

// One start of the client: the file's text before it, the values ReadClientConfig must return, and
// the file's text after it. PrintTo makes gtest print only the case name for the parameter.
struct StartCase {
    const char* name;
    std::string before;  // "<none>": no file
    const char* uid;
    const char* suid;
    int hotkey;
    const char* hotkey_name;
    std::string after;  // "<same>": the file must not change
    friend void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }
};

class ReadAtStart : public ::testing::TestWithParam<StartCase> {};

// Traced for worked_example: filename=123_7.exe gives uid 123 and suid 7, and the hotkey falls
// back to 121, named F10. The file keeps filename in its place with the suid as its value, and
// start=1 and uid=123 go after it in the section.
TEST_P(ReadAtStart, HoldsAndWritesWhatTheLauncherNeeds) {
    const StartCase& c = GetParam();
    TempDir dir;
    const std::string ini = dir.File("static.ini");
    // With no file, the first start creates one that holds the section and start=1, then an empty
    // filename and uid.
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

// In these rows, start=2 is still a first start: it splits filename again and overwrites the old
// uid. "start = 1" with blanks and trailing text counts as 1. An empty hotkey gives -1, a
// non-number gives 0, and a value too large gives INT_MAX. The section and keys match whatever
// their case ([QZTA], FileName). New keys take the file's CRLF endings and go after the section's
// last key, before its blank line. Files in UTF-16LE, or in UTF-8 with a BOM, come back in the
// same encoding. The last argument names each instance after its row.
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
            "; installer\r\n[QZTA]\r\nFileName=6\r\nstart=1\r\nuid=5\r\n\r\n[other]\r\nk=v\r\n"},
        StartCase{"utf16le_installer_name", Utf16LeFile(u"[qzta]\r\nfilename=123_7.exe\r\n"), "123",
                  "7", 121, "F10", Utf16LeFile(u"[qzta]\r\nfilename=7\r\nstart=1\r\nuid=123\r\n")},
        StartCase{"utf16le_chinese_identity",
                  Utf16LeFile(u"[qzta]\r\nhotName=老板键\r\nfilename=玩家_服\U0001F600.exe\r\n"),
                  "玩家", "服\U0001F600", 121, "老板键",
                  Utf16LeFile(u"[qzta]\r\nhotName=老板键\r\nfilename=服\U0001F600\r\nstart=1\r\n"
                              u"uid=玩家\r\n")},
        StartCase{"utf8_bom_installer_name", "\xEF\xBB\xBF[qzta]\nfilename=123_7.exe\n", "123", "7",
                  121, "F10", "\xEF\xBB\xBF[qzta]\nfilename=7\nstart=1\nuid=123\n"}),
    [](const auto& test) { return test.param.name; });

// What a path is, without following it: its type, and where a link points.
std::string Describe(const std::string& path) {
    // lstat does not follow a link, so a link is described as itself. The inode number changes if
    // the path is replaced by a new file, even when the new file holds the same text.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return "missing";
    std::string what = std::to_string(st.st_mode & S_IFMT) + " ino " + std::to_string(st.st_ino);
    if (S_ISLNK(st.st_mode)) {
        char target[4096];
        // readlink writes no terminating NUL, so only the n bytes it returned are used.
        ssize_t n = ::readlink(path.c_str(), target, sizeof target);
        if (n > 0) what += " -> " + std::string(target, static_cast<size_t>(n));
    }
    if (S_ISREG(st.st_mode)) what += " " + ReadFile(path);
    return what;
}

// make puts an obstacle at the path. needs_non_root marks a case that only blocks a user other
// than root.
struct UnreadableCase {
    const char* name;
    std::function<void(const std::string& ini)> make;
    bool needs_non_root = false;
};

// A static.ini that is there but cannot be read still holds the player's
// identity, boss key and hosts: the client runs on the defaults and never
// writes it, although every such start takes the first-start path.
TEST(ReadClientConfig, AnUnreadableFileIsNeverReplaced) {
    // The folder holds a file, so it is not empty. The self-pointing link fails to open with too
    // many levels of links. Opening a FIFO for reading waits for a writer.
    const UnreadableCase cases[] = {
        {"folder",
         [](const std::string& ini) {
             ASSERT_EQ(::mkdir(ini.c_str(), 0755), 0);
             WriteFile(ini + "/uid", "123");
         }},
        {"symbolic_link_loop",
         [](const std::string& ini) { ASSERT_EQ(::symlink("static.ini", ini.c_str()), 0); }},
        {"dangling_symbolic_link",
         [](const std::string& ini) {
             ASSERT_EQ(::symlink("/nonexistent/zelvane/static.ini", ini.c_str()), 0);
         }},
        {"fifo", [](const std::string& ini) { ASSERT_EQ(::mkfifo(ini.c_str(), 0644), 0); }},
        // Reading there fails with an I/O error.
        {"input_output_error",
         [](const std::string& ini) { ASSERT_EQ(::symlink("/proc/self/mem", ini.c_str()), 0); }},
        {"no_permission",
         [](const std::string& ini) {
             WriteFile(ini, "[qzta]\nstart=1\nuid=123\nfilename=7\n");
             ASSERT_EQ(::chmod(ini.c_str(), 0), 0);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Root reads a file whatever its permissions.
        if (c.needs_non_root && ::geteuid() == 0) continue;
        TempDir dir;
        const std::string ini = dir.File("static.ini");
        c.make(ini);
        // Any write, replacement or removal of the path makes the later Describe differ from this
        // one.
        const std::string before = Describe(ini);

        // A read that blocks (a FIFO without a writer) must fail the test, not hang it.
        auto read = std::async(std::launch::async, [&] { return ReadClientConfig(ini); });
        if (read.wait_for(zelvane::testing::Patient(std::chrono::seconds(10))) !=
            std::future_status::ready) {
            ADD_FAILURE() << "reading blocks";
            // Releases the blocked open so that the test can end.
            ::close(::open(ini.c_str(), O_WRONLY | O_NONBLOCK));
        }
        ClientConfig config = read.get();
        // These are the defaults for a file that cannot be read: hotkey 121 named F10 and an empty
        // identity.
        EXPECT_EQ(config.hotkey, 121);
        EXPECT_EQ(config.hotkey_name, "F10");
        EXPECT_EQ(config.uid, "");
        EXPECT_EQ(config.suid, "");
        EXPECT_EQ(Describe(ini), before);
        // ListDir puts a space after each name. Only "static.ini " means no temporary or backup
        // file was left beside it.
        EXPECT_EQ(testing::ListDir(dir.path()), "static.ini ");
    }
}

// In a writable folder, the 0444 file still gives the values split from filename. The first-start
// rewrite leaves its text as it was, and no other file appears in the folder.
TEST(ReadClientConfig, ReadOnlyFileIsReadButNotRewritten) {
    TempDir dir;
    const std::string ini = dir.File("static.ini");
    WriteFile(ini, "[qzta]\nfilename=123_7.exe\n");
    ASSERT_EQ(::chmod(ini.c_str(), 0444), 0);
    ClientConfig config = ReadClientConfig(ini);
    EXPECT_EQ(config.uid, "123");
    EXPECT_EQ(config.suid, "7");
    EXPECT_EQ(ReadFile(ini), "[qzta]\nfilename=123_7.exe\n");
    EXPECT_EQ(testing::ListDir(dir.path()), "static.ini ");
}

// "blocker" is a regular file, so no path under it can be opened or created. Both starts give the
// defaults, and the failed write of the first start changes nothing for the second.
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

// An empty path gives -1 and an empty name, unlike the 121 and F10 of a missing or unreadable
// file.
TEST(ReadClientConfig, EmptyPathReadsEmptyStringsAndWritesNothing) {
    ClientConfig config = ReadClientConfig("");
    EXPECT_EQ(config.hotkey, -1);
    EXPECT_EQ(config.hotkey_name, "");
}

TEST(LocateConfigFiles, AnUnpackedProgramKeepsItsFileBesideItself) {
    TempDir dir;
    // With the folder taking writes, the file beside the program is the only file, and nothing is
    // created in the folder, not even the config home.
    const ConfigFiles files = LocateConfigFiles(dir.path() + "/", true, dir.File("config"));
    EXPECT_EQ(files.path, dir.File("static.ini"));
    EXPECT_EQ(files.packaged, "");
    EXPECT_EQ(testing::ListDir(dir.path()), "");
}

TEST(LocateConfigFiles, AnInstalledProgramKeepsThePlayersFileOverThePackagedOne) {
    TempDir dir;
    const std::string program = dir.File("lib");
    ASSERT_EQ(::mkdir(program.c_str(), 0755), 0);
    const std::string packaged_text =
        "[qzta]\nhotkey=122\nhotName=F11\nfilename=12_34.exe\n[hosts]\nportal=portal.test\n";
    WriteFile(program + "/static.ini", packaged_text);
    const std::string home = dir.File("home/.config");

    // The player's file goes under <config home>/zelvane. The missing folders are created on the
    // way, and the last one gets mode 0700.
    const ConfigFiles files = LocateConfigFiles(program + "/", false, home);
    EXPECT_EQ(files.path, home + "/zelvane/static.ini");
    EXPECT_EQ(files.packaged, program + "/static.ini");
    struct stat st {};
    ASSERT_EQ(::stat((home + "/zelvane").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    {
        // First start: the packaged values are read, the first-start values
        // land in the player's file alone.
        ProfileFile ini(files.path, files.packaged);
        const ClientConfig config = ReadClientConfig(ini);
        EXPECT_EQ(config.uid, "12");
        EXPECT_EQ(config.suid, "34");
        EXPECT_EQ(config.hotkey, 122);
        EXPECT_EQ(ReadPortalHosts(ini).portal, "portal.test");
        // The player's file gets only the first-start keys, not a copy of the packaged keys.
        EXPECT_EQ(ReadFile(files.path), "[qzta]\nstart=1\nfilename=34\nuid=12\n");
        EXPECT_EQ(ReadFile(files.packaged), packaged_text);
    }
    // The player's copy wins key by key; keys it lacks still come from the
    // packaged file.
    WriteFile(files.path, "[QZTA]\nstart=1\nfilename=34\nuid=12\nhotkey=123\n");
    ProfileFile ini(files.path, files.packaged);
    const ClientConfig config = ReadClientConfig(ini);
    EXPECT_EQ(config.hotkey, 123);
    EXPECT_EQ(config.hotkey_name, "F11");
    EXPECT_EQ(config.suid, "34");
    EXPECT_EQ(ReadPortalHosts(ini).portal, "portal.test");
    EXPECT_EQ(ReadFile(files.packaged), packaged_text);
}

// A program folder that someone else can write is no place for the player's
// identity: another user could replace static.ini there, or plant a link in
// its place. The player's own copy takes the writes, and a file there is
// still read.
TEST(LocateConfigFiles, AFolderOthersCanWriteIsOnlyRead) {
    struct Case {
        const char* name;
        mode_t mode;
        uid_t owner;  // -1: this user
        bool beside;
    };
    // chown with -1 as the owner leaves the owner unchanged, so "me" keeps the folder this user's.
    const uid_t me = static_cast<uid_t>(-1);
    const Case cases[] = {
        {"own", 0755, me, true},
        {"own, private", 0700, me, true},
        {"own, with the sticky bit", 01777, me, true},
        {"group-writable", 0775, me, false},
        {"world-writable", 0777, me, false},
        {"another user's", 0755, 65534, false},
        {"another user's, with the sticky bit", 01777, 65534, false},
    };
    // The one-argument LocateConfigFiles puts the player's file under this config home, so the
    // expected path below is built from it.
    const char* config_home = std::getenv("XDG_CONFIG_HOME");
    ASSERT_TRUE(config_home && config_home[0] == '/');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only root can hand a folder to another user.
        if (c.owner != me && ::geteuid() != 0) continue;
        TempDir dir;
        const std::string program = dir.File("program");
        ASSERT_EQ(::mkdir(program.c_str(), 0700), 0);
        WriteFile(program + "/static.ini", "[qzta]\nhotkey=122\nfilename=12_34.exe\n");
        ASSERT_EQ(::chown(program.c_str(), c.owner, static_cast<gid_t>(-1)), 0);
        ASSERT_EQ(::chmod(program.c_str(), c.mode), 0);
        // Only a folder of this user's takes writes. Group- or world-writable gives false, except
        // that world-writable with the sticky bit still counts, because the sticky bit keeps
        // others from removing or renaming the owner's files.
        EXPECT_EQ(ModuleDirTakesWrites(program), c.beside);

        const ConfigFiles files = LocateConfigFiles(program + "/");
        const std::string players = std::string(config_home) + "/zelvane/static.ini";
        ::unlink(players.c_str());
        EXPECT_EQ(files.path, c.beside ? program + "/static.ini" : players);
        EXPECT_EQ(files.packaged, c.beside ? "" : program + "/static.ini");
        ProfileFile ini(files.path, files.packaged);
        const ClientConfig config = ReadClientConfig(ini);
        EXPECT_EQ(config.hotkey, 122);
        EXPECT_EQ(config.uid, "12");
        if (!c.beside) {
            EXPECT_EQ(ReadFile(program + "/static.ini"),
                      "[qzta]\nhotkey=122\nfilename=12_34.exe\n");
            EXPECT_EQ(ReadFile(players), "[qzta]\nstart=1\nfilename=34\nuid=12\n");
        }
        ::chmod(program.c_str(), 0700);
        ::unlink(players.c_str());
    }
}

// The shared folder of the report: another user planted static.ini as a link
// to the player's .profile. Nothing but the player's own copy is written.
TEST(LocateConfigFiles, ALinkPlantedInASharedFolderLeavesItsTargetAlone) {
    TempDir dir;
    const std::string program = dir.File("shared"), victim = dir.File("profile");
    // mkdir's mode is cut by the umask, so chmod sets 0777 for certain.
    ASSERT_EQ(::mkdir(program.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(program.c_str(), 0777), 0);
    WriteFile(victim, "export PATH\n");
    ASSERT_EQ(::symlink(victim.c_str(), (program + "/static.ini").c_str()), 0);
    // The folder is world-writable without the sticky bit, so the player's copy takes the writes.
    // The linked file's text is left as it was.
    const ConfigFiles files = LocateConfigFiles(program + "/");
    ProfileFile ini(files.path, files.packaged);
    ReadClientConfig(ini);
    EXPECT_EQ(ReadFile(victim), "export PATH\n");
    // The player's file holds only the first-start keys with empty values.
    EXPECT_EQ(ReadFile(files.path), "[qzta]\nstart=1\nfilename=\nuid=\n");
    ::unlink(files.path.c_str());
}

// Another user got to a folder of the program's first and left a static.ini
// there that names their own portal. Nothing is read from it, not even as
// the packaged file: the player's own copy is used alone, and the other
// user's file stays as it was.
TEST(LocateConfigFiles, AFileOfAnotherUserBesideTheProgramIsNotRead) {
    // chown to another user needs root, so the test is skipped for other users.
    if (::geteuid() != 0) GTEST_SKIP() << "only root can make a file of another user";
    const struct {
        const char* name;
        mode_t mode;
        bool writable;
    } cases[] = {
        {"shared, with the sticky bit", 01777, true},
        {"closed to the player's writes", 0755, false},
    };
    const uid_t other = 12345;
    const std::string planted =
        "[qzta]\nstart=1\nuid=999\nhotkey=122\n[hosts]\nportal=portal.test\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string program = dir.File("program");
        ASSERT_EQ(::mkdir(program.c_str(), 0700), 0);
        ASSERT_EQ(::chmod(program.c_str(), c.mode), 0);
        WriteFile(program + "/static.ini", planted);
        ASSERT_EQ(::chown((program + "/static.ini").c_str(), other, other), 0);
        if (c.writable) {
            // The folder itself belongs to root, so the sticky case passes this check. What
            // excludes the planted file is its owner alone.
            EXPECT_TRUE(ModuleDirTakesWrites(program));
        }

        const std::string players = dir.File("config/zelvane/static.ini");
        // In both rows the planted file is not even the packaged fallback. The config gets the
        // defaults, no portal host, and a fresh player's file.
        const ConfigFiles files = LocateConfigFiles(program + "/", c.writable, dir.File("config"));
        EXPECT_EQ(files.path, players);
        EXPECT_EQ(files.packaged, "");
        ProfileFile ini(files.path, files.packaged);
        const ClientConfig config = ReadClientConfig(ini);
        EXPECT_EQ(config.uid, "");
        EXPECT_EQ(config.hotkey, 121);
        EXPECT_EQ(ReadPortalHosts(ini).portal, "");
        EXPECT_EQ(ReadFile(program + "/static.ini"), planted);
        EXPECT_EQ(ReadFile(players), "[qzta]\nstart=1\nfilename=\nuid=\n");
    }
}

// ModuleDir returns an absolute path ending in "/", the form that LocateConfigFiles is given
// above.
TEST(ModuleDir, IsTheFolderOfThisProgram) {
    std::string dir = ModuleDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    EXPECT_EQ(dir.front(), '/');
}

}  // namespace
}  // namespace zelvane
