/*
 * Helpers that watch and start processes for the tests. Liveness comes from kill with signal 0 and
 * /proc stat, and arguments from /proc cmdline. Programs are spawned through GLib after their argv
 * is turned into a null-terminated array. AwaitExit polls waitpid while pumping the main loop, and
 * ExitCode reads its status.
 */
#include "Processes.h"

#include <glib.h>
#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <string_view>

#include "common/TempDir.h"
#include "ui/UiTest.h"

namespace zelvane::testing {

bool ProcessGone(pid_t pid) {
    // Signal 0 only checks that the process exists; a zombie still exists, and EPERM counts as not
    // gone.
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

bool ProcessEnded(pid_t pid) {
    if (ProcessGone(pid)) return true;
    std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    // "pid (name) S ...": the state follows the last ')'.
    size_t close = stat.rfind(')');
    // A stat that cannot be read, or that is cut short, counts as ended. For "12 (a) b) Z 1",
    // rfind skips the ')' inside the name and the state is 'Z'.
    if (close == std::string::npos || close + 2 >= stat.size()) return true;
    char state = stat[close + 2];
    return state == 'Z' || state == 'X';
}

std::vector<std::string> ProcessArgs(pid_t pid) {
    std::string raw = ReadFile("/proc/" + std::to_string(pid) + "/cmdline");
    std::vector<std::string> args;
    size_t at = 0;
    // Each argument ends in a NUL, so "a\0b\0" gives {"a", "b"}, and an empty file gives none.
    while (at < raw.size()) {
        size_t end = raw.find('\0', at);
        if (end == std::string::npos) end = raw.size();
        args.emplace_back(raw, at, end - at);
        at = end + 1;
    }
    return args;
}

int AwaitExit(pid_t child, int timeout_ms) {
    int status = -1;
    bool exited =
        PumpUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }, timeout_ms);
    return exited ? status : -1;
}

int ExitCode(int status) {
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

std::vector<gchar*> Argv(const std::vector<std::string>& argv) {
    std::vector<gchar*> raw;
    // The pointers point into argv's strings and are valid only while argv lives; GLib takes
    // non-const gchar pointers.
    for (const std::string& a : argv) raw.push_back(const_cast<gchar*>(a.c_str()));
    raw.push_back(nullptr);
    return raw;
}

}  // namespace

pid_t StartProgram(const std::vector<std::string>& argv, int input) {
    std::vector<gchar*> raw = Argv(argv);
    GPid pid = 0;
    // The child is left unreaped for the caller, for example through AwaitExit.
    if (!g_spawn_async_with_fds(nullptr, raw.data(), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr,
                                nullptr, &pid, input, -1, -1, nullptr)) {
        return -1;
    }
    return pid;
}

RunResult RunProgram(const std::vector<std::string>& argv) {
    std::vector<gchar*> raw = Argv(argv);
    gchar* err = nullptr;
    gint status = -1;
    RunResult result;
    if (!g_spawn_sync(nullptr, raw.data(), nullptr, G_SPAWN_STDOUT_TO_DEV_NULL, nullptr, nullptr,
                      nullptr, &err, &status, nullptr)) {
        return result;
    }
    result.err = err ? err : "";
    g_free(err);
    result.exit_code = ExitCode(status);
    return result;
}

std::string BuiltHost() {
    return ZELVANE_TROBELIX;
}

std::string BuiltHostDir() {
    std::string host = BuiltHost();
    // Everything through the last '/' is kept: "/b/out/trobelix" gives "/b/out/", and a path with
    // no '/' gives "".
    return host.substr(0, host.rfind('/') + 1);
}

}  // namespace zelvane::testing
