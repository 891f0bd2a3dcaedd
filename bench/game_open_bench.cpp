// From the portal page's "OpenGame" to the game page's first paint inside the
// game window, and the game view host's peak memory with its web processes,
// against a minimal WebKitGTK window started on the same page. The pages
// report both moments to this program's own server.
//
//   game-open-bench RUNS CLIENT_DIR FLOOR_WEBVIEW
#include <fcntl.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "BenchUtil.h"

extern char** environ;

using zelvane::bench::Median;
using zelvane::bench::SpawnQuiet;
using zelvane::bench::TreeRssKb;

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<int64_t> g_open_at{0}, g_painted_at{0};

int64_t Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// The portal page opens the game as soon as it is loaded.
constexpr const char* kPortal = R"(<!doctype html><html><body style="background:#0b1530"><script>
addEventListener('load', () => {
  const beacon = new XMLHttpRequest(); beacon.open('GET', '/open', false); beacon.send();
  window.external.WD_JAPI('OpenGame', location.origin + '/play/|1|星辉一区');
});</script></body></html>)";

constexpr const char* kGame = R"(<!doctype html><html><body style="margin:0;background:#123456">
<canvas id=c></canvas><script>
requestAnimationFrame(() => requestAnimationFrame(() => { new Image().src = '/painted?' + Date.now(); }));
</script></body></html>)";

// The game view host's pid among the client's children.
pid_t HostOf(pid_t client) {
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(e.path() / "stat");
        std::string comm;
        pid_t pid = 0, ppid = 0;
        char state;
        if (!(stat >> pid >> comm >> state >> ppid)) continue;
        if (ppid == client && comm == "(trobelix)") return pid;
    }
    return 0;
}

struct Sample {
    double ms = -1;
    double peak_mb = 0;
};

Sample Run(const std::vector<std::string>& argv, bool client) {
    g_open_at = 0;
    g_painted_at = 0;
    const int64_t spawned = Now();
    Sample s;
    const pid_t pid = SpawnQuiet(argv, environ);
    if (!pid) return s;
    long peak = 0;
    int64_t settle = 0;
    while (Now() - spawned < 30'000'000'000LL) {
        const pid_t measured = client ? HostOf(pid) : pid;
        if (measured) peak = std::max(peak, TreeRssKb(measured));
        if (g_painted_at && !settle) settle = Now() + 2'000'000'000LL;
        if (settle && Now() > settle) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (g_painted_at) {
        const int64_t from = client ? g_open_at.load() : spawned;
        s.ms = (g_painted_at - from) / 1e6;
        s.peak_mb = peak / 1024.0;
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: game-open-bench RUNS CLIENT_DIR FLOOR_WEBVIEW\n");
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    const std::string dir = argv[2];
    httplib::Server server;
    server.Get("/game/s/qzta/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(kPortal, "text/html; charset=utf-8");
    });
    server.Get("/open", [](const httplib::Request&, httplib::Response& res) {
        g_open_at = Now();
        res.status = 204;
    });
    server.Get("/play/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(kGame, "text/html; charset=utf-8");
    });
    server.Get("/painted", [](const httplib::Request&, httplib::Response& res) {
        if (!g_painted_at) g_painted_at = Now();
        res.status = 204;
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    const std::string host = "127.0.0.1:" + std::to_string(port);
    std::ofstream(dir + "/static.ini") << "[qzta]\nstart=1\n[hosts]\nportal=" << host << "\n";

    struct Program {
        const char* name;
        std::vector<std::string> argv;
        bool client;
    };
    const Program programs[] = {
        {"zelvane", {dir + "/zelvane"}, true},
        // The size of the game view in a game window
        // maximised on the bench's 1920 x 1080 screen.
        {"floor", {argv[3], "http://" + host + "/play/", "1914", "1037"}, false}};
    for (const Program& p : programs) {
        std::vector<double> times, peaks;
        for (int r = 0; r < runs; ++r) {
            Sample s = Run(p.argv, p.client);
            if (s.ms < 0) continue;
            times.push_back(s.ms);
            peaks.push_back(s.peak_mb);
        }
        std::printf("%-8s %s median %7.1f ms   game view memory median %6.1f MiB   (%zu runs)\n",
                    p.name, p.client ? "OpenGame to first paint" : "start to first paint   ",
                    Median(times), Median(peaks), times.size());
        std::fflush(stdout);
    }
    server.stop();
    serving.join();
    return 0;
}
