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

// X11 last: its macros clash with the HTTP library's names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

extern char** environ;

using zelvane::bench::PeakMemory;
using zelvane::bench::Record;
using zelvane::bench::SpawnQuiet;
using zelvane::bench::StopTree;

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<int64_t> g_open_at{0}, g_painted_at{0}, g_loaded_at{0};

int64_t Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// The portal page opens the game three seconds after it is loaded: the time a
// player takes at the least to pick a server from its list, moving the
// pointer over the launcher (the bench does, through XTEST) to get there.
constexpr const char* kPortal = R"(<!doctype html><html><body style="background:#0b1530"><script>
addEventListener('load', () => {
  new Image().src = '/loaded';
  setTimeout(() => {
    const beacon = new XMLHttpRequest(); beacon.open('GET', '/open', false); beacon.send();
    window.external.WD_JAPI('OpenGame', location.origin + '/play/|1|星辉一区');
  }, 3000);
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

// The player's hand on the way to the server list: the pointer moves through
// the middle of the screen, where the launcher is, step `step`.
void MovePointer(int step) {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return;
    const int x = DisplayWidth(dpy, DefaultScreen(dpy)) / 2 - 200 + 20 * step;
    const int y = DisplayHeight(dpy, DefaultScreen(dpy)) / 2;
    XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
    XSync(dpy, False);
    XCloseDisplay(dpy);
}

struct Sample {
    double ms = -1;
    double rss_mib = 0;
    double pss_mib = 0;
};

Sample Run(const std::vector<std::string>& argv, bool client) {
    g_open_at = 0;
    g_painted_at = 0;
    g_loaded_at = 0;
    int moves = 0;
    const int64_t spawned = Now();
    Sample s;
    const pid_t pid = SpawnQuiet(argv, environ);
    if (!pid) return s;
    PeakMemory peak;
    int64_t settle = 0;
    while (Now() - spawned < 40'000'000'000LL) {
        peak.Sample(client ? HostOf(pid) : pid);
        // A step every 100 ms for the first two of the three seconds.
        if (client && g_loaded_at && moves < 20 && Now() > g_loaded_at + moves * 100'000'000LL) {
            MovePointer(moves++);
        }
        if (g_painted_at && !settle) settle = Now() + 2'000'000'000LL;
        if (settle && Now() > settle) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (g_painted_at) {
        const int64_t from = client ? g_open_at.load() : spawned;
        s.ms = static_cast<double>(g_painted_at - from) / 1e6;
        s.rss_mib = peak.RssMib();
        s.pss_mib = peak.PssMib();
    }
    StopTree(pid);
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
    server.Get("/loaded", [](const httplib::Request&, httplib::Response& res) {
        g_loaded_at = Now();
        res.status = 204;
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
    // In turn, so that the machine's moods fall on both alike.
    std::vector<Sample> ok[std::size(programs)];
    for (int r = 0; r < runs; ++r) {
        for (size_t p = 0; p < std::size(programs); ++p) {
            if (Sample s = Run(programs[p].argv, programs[p].client); s.ms >= 0) {
                ok[p].push_back(s);
            }
        }
    }
    for (size_t p = 0; p < std::size(programs); ++p) {
        std::vector<double> ms, rss, pss;
        for (const Sample& s : ok[p]) {
            ms.push_back(s.ms);
            rss.push_back(s.rss_mib);
            pss.push_back(s.pss_mib);
        }
        Record("open-game", programs[p].name, "first game paint", "ms", ms);
        Record("open-game", programs[p].name, "game view RSS", "MiB", rss);
        Record("open-game", programs[p].name, "game view PSS", "MiB", pss);
    }
    server.stop();
    serving.join();
    return 0;
}
