#include <fcntl.h>
#include <gdk/gdk.h>
#include <glib-unix.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "PageServer.h"
#include "Processes.h"
#include "common/TempDir.h"
#include "gameview/GameViewController.h"
#include "gameview/GameViewLauncher.h"
#include "gameview/ViewChannel.h"
#include "ui/UiTest.h"
#include "viewwire/ViewCommands.h"
#include "viewwire/ViewSocket.h"
#include "viewwire/ViewWire.h"

namespace zelvane {
namespace {

using namespace zelvane::testing;

constexpr int kHostMs = 30000;
constexpr unsigned long kWindow = 0x6c00001;

// What lies where the host should be.
struct HostFileCase {
    const char* what;
    void (*make)(const std::string& path);
    GameViewLaunch::Outcome outcome;
};

class LaunchFailure : public ::testing::TestWithParam<HostFileCase> {};

TEST_P(LaunchFailure, TellsTheCallerWhatWentWrongAndShowsNothing) {
    TempDir dir;
    if (GetParam().make) GetParam().make(dir.File(kGameViewHostName));
    MessageBoxScript boxes(MbResult::kOk);
    ViewChannel channel;

    const GameViewLaunch launch =
        LaunchGameView(dir.path() + "/", kWindow, "http://127.0.0.1/", channel);

    EXPECT_FALSE(launch);
    EXPECT_EQ(launch.outcome, GetParam().outcome);
    // The system's reason for a host that would not start reaches the caller.
    EXPECT_EQ(launch.error.empty(), GetParam().outcome != GameViewLaunch::Outcome::kSpawnFailed)
        << launch.error;
    // The game window decides what the player sees.
    EXPECT_TRUE(boxes.asked().empty());
    // Nothing is left open for a host that never came.
    EXPECT_EQ(channel.host_pid(), 0);
    EXPECT_FALSE(channel.connected());
}

INSTANTIATE_TEST_SUITE_P(
    HostFiles, LaunchFailure,
    ::testing::Values(HostFileCase{"missing", nullptr, GameViewLaunch::Outcome::kHostMissing},
                      HostFileCase{"a folder",
                                   [](const std::string& p) { ::mkdir(p.c_str(), 0755); },
                                   GameViewLaunch::Outcome::kSpawnFailed},
                      HostFileCase{"not a program",
                                   [](const std::string& p) {
                                       WriteFile(p, "#!/bin/sh\n");
                                       ::chmod(p.c_str(), 0644);
                                   },
                                   GameViewLaunch::Outcome::kSpawnFailed}),
    [](const auto& test) {
        std::string name = test.param.what;
        for (char& c : name) c = c == ' ' ? '_' : c;
        return name;
    });

TEST(GameViewController, AStartThatFailedShowsOurPageAndIsTriedAgainOnRequest) {
    TempDir dir;
    MessageBoxScript boxes(MbResult::kOk);
    GameViewController host;
    EXPECT_FALSE(host.Restart());
    const GameViewLaunch launch = host.Start(dir.path() + "/", kWindow, "http://127.0.0.1/");
    EXPECT_EQ(launch.outcome, GameViewLaunch::Outcome::kHostMissing);
    // No host ever ran, so none ended; the game area says what is wrong.
    EXPECT_FALSE(host.HostEnded());
    EXPECT_TRUE(host.PanelShown());
    EXPECT_EQ(host.panel().text().title, "无法启动游戏画面");
    EXPECT_FALSE(host.Send(VIEW_CMD_REFRESH, ""));
    EXPECT_FALSE(host.ViewId());

    // F9 or "重试" try again: the host put in place meanwhile is started.
    ASSERT_TRUE(host.NeedsRestart());
    const std::string program = dir.File(kGameViewHostName);
    WriteFile(program, "#!/bin/sh\necho x >> \"$0.starts\"\nexit 3\n");
    ::chmod(program.c_str(), 0755);
    const std::optional<GameViewLaunch> again = host.Restart();
    ASSERT_TRUE(again);
    EXPECT_TRUE(*again);
    ASSERT_TRUE(PumpUntil([&] { return host.HostEnded(); }, kHostMs));
    EXPECT_EQ(ReadFile(program + ".starts"), "x\n");
    EXPECT_EQ(host.panel().text().title, "游戏画面已停止运行");
    // The controller itself shows no message box: the window decides.
    EXPECT_TRUE(boxes.asked().empty());
}

// The host's argument tails that must end it at once, quietly, with a
// non-zero status. The last one is well formed, but its standard input is no
// channel.
class HostRefuses : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(HostRefuses, EndsQuietly) {
    std::vector<std::string> argv{BuiltHost()};
    argv.insert(argv.end(), GetParam().begin(), GetParam().end());
    RunResult run = RunProgram(argv);
    EXPECT_GT(run.exit_code, 0);
    EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, HostRefuses,
    ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"0x6c00001"},
                      std::vector<std::string>{"6c00001", "http://127.0.0.1/"},
                      std::vector<std::string>{"0x", "http://127.0.0.1/"},
                      std::vector<std::string>{"0xzz", "http://127.0.0.1/"},
                      std::vector<std::string>{"0x0", "http://127.0.0.1/"},
                      std::vector<std::string>{"0x6c00001", "http://127.0.0.1/a", "b"},
                      std::vector<std::string>{"0x6c00001", "http://127.0.0.1/"}));

TEST(GameViewHost, ServesOnlyTheClientThatStartedIt) {
    // A channel made by a process that is not the host's parent: the shell
    // in between is. The host must leave rather than report on it.
    int ours = -1, theirs = -1;
    ASSERT_TRUE(ViewSocketPair(ours, theirs));
    pid_t shell = StartProgram(
        {"/bin/sh", "-c", "\"$0\" \"$@\"; exit $?", BuiltHost(), "0x6c00001", "http://127.0.0.1/"},
        theirs);
    ::close(theirs);
    ASSERT_GT(shell, 0);
    int status = AwaitExit(shell, kHostMs);
    if (status == -1) {
        ::kill(shell, SIGKILL);
        AwaitExit(shell);
    }
    EXPECT_GT(ExitCode(status), 0);
    // Not a word came on the channel.
    char c;
    EXPECT_EQ(::recv(ours, &c, 1, MSG_DONTWAIT), 0);
    ::close(ours);
}

// Reads a line the child writes on `fd` while the main loop runs.
std::string AwaitLine(int fd) {
    std::string line;
    PumpUntil(
        [&] {
            char c;
            while (::read(fd, &c, 1) == 1) {
                if (c == '\n') return true;
                line += c;
            }
            return false;
        },
        kHostMs);
    return line;
}

TEST(GameViewHost, OutlivesNoClientEvenAKilledOne) {
    PageServer pages;
    std::vector<std::string> argv{ZELVANE_VIEW_CLIENT, BuiltHostDir(), pages.GameUrl()};
    std::vector<gchar*> raw;
    for (std::string& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    GPid client = 0;
    int out = -1;
    ASSERT_TRUE(g_spawn_async_with_pipes(nullptr, raw.data(), nullptr, G_SPAWN_DO_NOT_REAP_CHILD,
                                         nullptr, nullptr, &client, nullptr, &out, nullptr,
                                         nullptr));
    g_unix_set_fd_nonblocking(out, TRUE, nullptr);
    // The client prints the host's id once the host's plug is embedded.
    std::string line = AwaitLine(out);
    pid_t host = line.empty() ? 0 : std::stoi(line);
    ASSERT_GT(host, 0);
    EXPECT_FALSE(ProcessEnded(host));

    ::kill(client, SIGKILL);
    AwaitExit(client);
    ::close(out);
    // Nobody reaps the orphan for the test, so a zombie counts as ended.
    EXPECT_TRUE(PumpUntil([&] { return ProcessEnded(host); }, kHostMs));
}

}  // namespace
}  // namespace zelvane
