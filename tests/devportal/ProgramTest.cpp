// The devportal program as scripts use it: started as a child, its address
// read from its first line of output, stopped with a signal.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "common/Patience.h"
#include "common/TestServers.h"

// Passed to posix_spawn so the child inherits the test's environment.
extern char** environ;

namespace devportal {
namespace {

// The base wait; ReadLine and WaitExit scale it by the Patience helpers.
constexpr int kWaitMs = 10000;

// Owns one child process. Its stdout goes to a pipe the test reads, and its stderr goes to
// /dev/null. A pidfd lets the test wait for the exit with a time limit. The destructor kills and
// reaps the child unless WaitExit already reaped it.
class Program {
public:
    explicit Program(const std::vector<std::string>& args) {
        int out[2];
        // Both ends are close-on-exec; the child still gets the write end as stdout because dup2
        // clears that flag on the copy. If the pipe fails, m_pid stays -1 and started() is false.
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        // Expected failures print their reason; keep the test log for real ones.
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        std::vector<char*> argv;
        // argv needs non-const char*, so the path and the arguments are copied into strings the
        // test owns.
        std::string program = DEVPORTAL_PROGRAM;
        argv.push_back(program.data());
        // These buffers must outlive posix_spawn, since argv points into them.
        std::vector<std::string> copies = args;
        for (std::string& arg : copies) argv.push_back(arg.data());
        argv.push_back(nullptr);
        // posix_spawn reports failure through its return value, so m_pid is set to -1 by hand.
        if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        m_outFd = out[0];
        // waitpid cannot time out, but a pidfd becomes readable when the process exits, so
        // WaitExit can poll it.
        if (m_pid > 0) m_pidfd = static_cast<int>(::syscall(SYS_pidfd_open, m_pid, 0));
    }
    ~Program() {
        // Once WaitExit has reaped the child, the pid may belong to another process, so it is not
        // signalled again.
        if (m_pid > 0 && !m_status) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_pidfd >= 0) ::close(m_pidfd);
        if (m_outFd >= 0) ::close(m_outFd);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // WaitExit depends on the pidfd, so a child without one counts as not started.
    bool started() const { return m_pid > 0 && m_pidfd >= 0; }

    // Everything before the first newline; what came when the output closed
    // or the time ran out otherwise.
    std::string ReadLine() {
        std::string line;
        // The deadline is fixed once, so the total wait stays bounded however many bytes arrive.
        auto deadline = std::chrono::steady_clock::now() +
                        zelvane::testing::Patient(std::chrono::milliseconds(kWaitMs));
        while (true) {
            int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            deadline - std::chrono::steady_clock::now())
                                            .count());
            pollfd fd{m_outFd, POLLIN, 0};
            // A poll timeout or error returns the partial line read so far.
            if (left <= 0 || ::poll(&fd, 1, left) <= 0) return line;
            char c;
            // Reads one byte at a time so nothing after the newline is taken from the pipe; read
            // returning 0 at end of file also ends the line.
            if (::read(m_outFd, &c, 1) != 1 || c == '\n') return line;
            line += c;
        }
    }

    void Signal(int number) { ::kill(m_pid, number); }

    // The exit code, or nullopt when the program did not exit normally in time.
    std::optional<int> WaitExit() {
        pollfd fd{m_pidfd, POLLIN, 0};
        // Any result other than 1 means a timeout or an error.
        if (::poll(&fd, 1, kWaitMs * zelvane::testing::Patience()) != 1) return std::nullopt;
        int status = 0;
        if (::waitpid(m_pid, &status, 0) != m_pid) return std::nullopt;
        // Recording the status tells the destructor the child is already reaped.
        m_status = status;
        // A child ended by a signal yields nullopt, so a signal the program does not handle fails
        // the expectation of 0.
        if (!WIFEXITED(status)) return std::nullopt;
        return WEXITSTATUS(status);
    }

private:
    pid_t m_pid = -1;
    int m_outFd = -1;
    int m_pidfd = -1;
    std::optional<int> m_status;
};

// The whole line must match, or the result is -1 and the caller's ASSERT_GT fails.
int PortOf(const std::string& line) {
    std::smatch match;
    static const std::regex kLine("devportal listening on 127\\.0\\.0\\.1:([0-9]+)");
    return std::regex_match(line, match, kLine) ? std::stoi(match[1]) : -1;
}

// The parameter is the signal number sent to stop the program.
class ProgramStop : public ::testing::TestWithParam<int> {};

TEST_P(ProgramStop, PrintsItsAddressServesAndEndsCleanlyOnSignal) {
    Program program({});
    ASSERT_TRUE(program.started());
    int port = PortOf(program.ReadLine());
    ASSERT_GT(port, 0);

    httplib::Client client("127.0.0.1", port);
    // A heartbeat request answers with the body "1".
    auto res = client.Get("/?m=game&c=heartbeat&userid=1&g_id=2&f_id=3&type=cs");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, "1");

    program.Signal(GetParam());
    EXPECT_EQ(program.WaitExit(), 0);
}

// Names the two instances Term and Int.
INSTANTIATE_TEST_SUITE_P(Signals, ProgramStop, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& test) { return test.param == SIGTERM ? "Term" : "Int"; });

TEST(Program, ListensOnTheGivenPort) {
    // Held in an optional so the listener can be closed before the start while its port number
    // stays known.
    std::optional<zelvane::testing::SilentListener> free_port(std::in_place);
    int port = free_port->port();
    ASSERT_GT(port, 0);
    // Freed just before the start; nothing else on this machine picks ports
    // from the ephemeral range by number.
    free_port.reset();
    Program program({"--port", std::to_string(port)});
    ASSERT_TRUE(program.started());
    EXPECT_EQ(PortOf(program.ReadLine()), port);
    program.Signal(SIGTERM);
    EXPECT_EQ(program.WaitExit(), 0);
}

TEST(Program, FailsWithoutAnAddressWhenThePortIsTaken) {
    // Listening, so the port is taken.
    zelvane::testing::SilentListener taken;
    ASSERT_GT(taken.port(), 0);
    // The = form of the option, next to the two-argument form in the test above.
    Program program({"--port=" + std::to_string(taken.port())});
    ASSERT_TRUE(program.started());
    // The program exits without printing a line, so ReadLine returns what it has at end of file:
    // nothing.
    EXPECT_EQ(program.ReadLine(), "");
    // A taken port exits with 1, and bad arguments exit with 2.
    EXPECT_EQ(program.WaitExit(), 1);
}

TEST(Program, RejectsBadArguments) {
    // Not a number, above 65535, negative, trailing characters, no value, an unknown option, and a
    // bare positional value.
    const std::vector<std::vector<std::string>> cases = {
        {"--port", "http"}, {"--port", "70000"}, {"--port", "-1"}, {"--port=8x"},
        {"--port"},         {"--verbose"},       {"8080"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        Program program(args);
        ASSERT_TRUE(program.started());
        EXPECT_EQ(program.ReadLine(), "");
        EXPECT_EQ(program.WaitExit(), 2);
    }
}

}  // namespace
}  // namespace devportal
