// Time from process start to a program's first frame on screen, measured from
// outside: the clock starts before the process is spawned and stops when the
// screen pixel at the window's centre changes. Both programs are measured the
// same way, in alternation, so they share the machine's state.
//
//   first-frame-bench RUNS NAME='PROGRAM [ARG...]' [NAME=...]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "BenchUtil.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

unsigned long Pixel(Display* dpy, int x, int y) {
    XImage* image = XGetImage(dpy, DefaultRootWindow(dpy), x, y, 1, 1, AllPlanes, ZPixmap);
    unsigned long p = image ? XGetPixel(image, 0, 0) : 0;
    if (image) XDestroyImage(image);
    return p;
}

// Milliseconds until the first frame, or a negative value on time-out.
double MeasureOnce(Display* dpy, const std::vector<std::string>& argv, int x, int y) {
    const unsigned long before = Pixel(dpy, x, y);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    double ms = -1;
    while (Clock::now() - start < std::chrono::seconds(20)) {
        if (Pixel(dpy, x, y) != before) {
            ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            break;
        }
        usleep(500);
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    // Let the screen settle back before the next run.
    for (int i = 0; i < 2000 && Pixel(dpy, x, y) != before; ++i) usleep(1000);
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: first-frame-bench RUNS NAME=PROGRAM [NAME=PROGRAM]...\n");
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> programs;
    for (int i = 2; i < argc; ++i) {
        const std::string word = argv[i];
        const size_t eq = word.find('=');
        if (eq == std::string::npos) return 2;
        names.push_back(word.substr(0, eq));
        // A program and its arguments, split at spaces.
        std::vector<std::string> command;
        for (size_t at = eq + 1; at <= word.size();) {
            const size_t end = std::min(word.find(' ', at), word.size());
            if (end > at) command.push_back(word.substr(at, end - at));
            at = end + 1;
        }
        programs.push_back(std::move(command));
    }
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return 1;
    const int x = DisplayWidth(dpy, 0) / 2, y = DisplayHeight(dpy, 0) / 2;
    std::vector<std::vector<double>> times(programs.size());
    for (int r = 0; r < runs; ++r) {
        for (size_t p = 0; p < programs.size(); ++p) {
            double ms = MeasureOnce(dpy, programs[p], x, y);
            if (ms >= 0) times[p].push_back(ms);
        }
    }
    for (size_t p = 0; p < programs.size(); ++p) {
        zelvane::bench::Record("first-frame", names[p], "first frame", "ms", times[p]);
    }
    XCloseDisplay(dpy);
    return 0;
}
