// From the release of the game window's pay button to the pay page's first
// paint inside its pop-up, against a minimal WebKitGTK window of the pop-up's
// size started on the same page. The client is started once per run, signed
// in by a page that hands over the pay address and opens the game; the button
// is pressed through XTEST once the game page is on screen. The pages report
// their first paint to this program's own server.
//
//   pay-popup-bench RUNS CLIENT_DIR FLOOR_WEBVIEW
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchUtil.h"

// X11 last: its macros clash with the HTTP library's names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

extern char** environ;

using zelvane::bench::Record;
using zelvane::bench::SpawnQuiet;

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<int64_t> g_game_painted{0}, g_pay_painted{0};

int64_t Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// Signs in: the pay address first, then the game.
constexpr const char* kPortal = R"(<!doctype html><html><body><script>
addEventListener('load', () => {
  window.external.WD_JAPI('openPay', location.origin + '/pay/');
  window.external.WD_JAPI('OpenGame', location.origin + '/play/|1|星辉一区');
});</script></body></html>)";

constexpr const char* kGame = R"(<!doctype html><html><body style="margin:0;background:#123456">
<script>
requestAnimationFrame(() => requestAnimationFrame(() => { new Image().src = '/game-painted'; }));
</script></body></html>)";

constexpr const char* kPay = R"(<!doctype html><html><body style="margin:0;background:#2e8b57">
<b>充值中心</b><script>
requestAnimationFrame(() => requestAnimationFrame(() => { new Image().src = '/pay-painted?' + Date.now(); }));
</script></body></html>)";

bool WaitFor(const std::atomic<int64_t>& moment, int64_t deadline) {
    while (!moment && Now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return moment != 0;
}

void Stop(pid_t pid) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
}

// One client run: milliseconds from the button's release to the pay page's
// first paint, or a negative value.
double ClientRun(Display* dpy, const std::string& client) {
    g_game_painted = 0;
    g_pay_painted = 0;
    const pid_t pid = SpawnQuiet({client}, environ);
    if (!pid) return -1;
    double ms = -1;
    if (WaitFor(g_game_painted, Now() + 30'000'000'000LL)) {
        // The game window is maximised over the whole screen (no panels on
        // the bench's display); the pay button lies 391 to 316 pixels left of
        // its right edge, 9 to 31 from its top.
        const int x = DisplayWidth(dpy, DefaultScreen(dpy)) - 391 + 20, y = 20;
        XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
        XSync(dpy, False);
        // The press settles before the measured release.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const int64_t released = Now();
        XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
        XSync(dpy, False);
        if (WaitFor(g_pay_painted, Now() + 20'000'000'000LL)) {
            ms = static_cast<double>(g_pay_painted - released) / 1e6;
        }
    }
    Stop(pid);
    return ms;
}

double FloorRun(const std::string& floor, const std::string& url) {
    g_pay_painted = 0;
    const int64_t spawned = Now();
    const pid_t pid = SpawnQuiet({floor, url, "238", "270"}, environ);
    if (!pid) return -1;
    double ms = -1;
    if (WaitFor(g_pay_painted, spawned + 20'000'000'000LL))
        ms = static_cast<double>(g_pay_painted - spawned) / 1e6;
    Stop(pid);
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: pay-popup-bench RUNS CLIENT_DIR FLOOR_WEBVIEW\n");
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    const std::string dir = argv[2];
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "pay-popup-bench: no X display\n");
        return 1;
    }
    httplib::Server server;
    auto page = [&](const char* path, const char* html) {
        server.Get(path, [html](const httplib::Request&, httplib::Response& res) {
            res.set_content(html, "text/html; charset=utf-8");
        });
    };
    page("/game/s/qzta/", kPortal);
    page("/play/", kGame);
    page("/pay/", kPay);
    server.Get("/game-painted", [](const httplib::Request&, httplib::Response& res) {
        if (!g_game_painted) g_game_painted = Now();
        res.status = 204;
    });
    server.Get("/pay-painted", [](const httplib::Request&, httplib::Response& res) {
        if (!g_pay_painted) g_pay_painted = Now();
        res.status = 204;
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    const std::string host = "127.0.0.1:" + std::to_string(port);
    std::ofstream(dir + "/static.ini") << "[qzta]\nstart=1\n[hosts]\nportal=" << host << "\n";

    std::vector<double> client, floor;
    // In alternation, so that both share the machine's state.
    for (int r = 0; r < runs; ++r) {
        if (double ms = ClientRun(dpy, dir + "/zelvane"); ms >= 0) client.push_back(ms);
        if (double ms = FloorRun(argv[3], "http://" + host + "/pay/"); ms >= 0) {
            floor.push_back(ms);
        }
    }
    Record("pay-popup", "zelvane", "first pay paint", "ms", client);
    Record("pay-popup", "floor", "first pay paint", "ms", floor);
    XCloseDisplay(dpy);
    server.stop();
    serving.join();
    return 0;
}
