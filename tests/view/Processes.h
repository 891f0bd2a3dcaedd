#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace zelvane::testing {

// No process with this id is left, not even a zombie: it ended and was reaped.
bool ProcessGone(pid_t pid);
// Not running any more: gone, or a zombie waiting for a parent that is not
// the test.
bool ProcessEnded(pid_t pid);
// The argument vector the process was started with.
std::vector<std::string> ProcessArgs(pid_t pid);

// Waits on the main loop for a child of the test to exit; its wait status, or
// -1 when it did not exit in time.
int AwaitExit(pid_t child, int timeout_ms = 10000);

// The exit code in a wait status, or -1 when the process did not exit.
int ExitCode(int status);

// Starts a program with the test's environment; the test reaps it. With
// `input` set, that descriptor is its standard input.
pid_t StartProgram(const std::vector<std::string>& argv, int input = -1);

// Runs a program to its end with the test's environment; the exit code and
// what it wrote to its error stream.
struct RunResult {
    int exit_code = -1;
    std::string err;
};
RunResult RunProgram(const std::vector<std::string>& argv);

// The trobelix the build made, and its folder with a trailing '/'.
std::string BuiltHost();
std::string BuiltHostDir();

}  // namespace zelvane::testing
