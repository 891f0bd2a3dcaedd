// What the client costs the machine while nothing happens: the wake-ups
// (context switches) of every thread of the client over a quiet stretch, first
// with the launcher showing the sign-in page, then with the game window open
// on a still game page. The engine's and the game view host's processes are
// counted beside it, for information.
//
//   idle-bench CLIENT_DIR [SECONDS]
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BenchUtil.h"

extern char** environ;

using zelvane::bench::ProcessTree;
using zelvane::bench::Record;
using zelvane::bench::SpawnQuiet;
using zelvane::bench::StopTree;

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<bool> g_loaded{false}, g_painted{false};
std::mutex g_lock;
std::condition_variable g_changed;
bool g_open = false;

// The sign-in page asks the bench, and waits, for the moment to open the game:
// a request that stays open costs no wake-ups, where polling would.
constexpr const char* kPortal = R"(<!doctype html><html><head><meta charset="utf-8">
<style>body{margin:0;background:#0b1530;color:#f0d58a;font:14px sans-serif}</style></head>
<body><h2>账号登录</h2><input placeholder="账号"><button>登 录</button><script>
addEventListener('load', () => {
  new Image().src = '/loaded';
  const wait = new XMLHttpRequest();
  wait.open('GET', '/wait-open');
  wait.onload = () => window.external.WD_JAPI('OpenGame', location.origin + '/play/|1|星辉一区');
  wait.send();
});</script></body></html>)";

constexpr const char* kGame = R"(<!doctype html><html><body style="margin:0;background:#123456">
<p style="color:#fff">星辉一区</p><script>
requestAnimationFrame(() => requestAnimationFrame(() => { new Image().src = '/painted'; }));
</script></body></html>)";

struct Thread {
    std::string name;
    long switches = 0;
};

// Every thread of the given processes, by thread id.
std::map<pid_t, Thread> Threads(const std::vector<pid_t>& pids) {
    std::map<pid_t, Thread> threads;
    for (pid_t pid : pids) {
        std::error_code ec;
        const std::string dir = "/proc/" + std::to_string(pid) + "/task";
        for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
            const std::string status = e.path() / "status";
            Thread t;
            bool dead = false;
            std::ifstream in(status);
            for (std::string line; std::getline(in, line);) {
                if (line.rfind("Name:", 0) == 0)
                    t.name = line.substr(line.find_first_not_of(" \t", 5));
                // A zombie no longer runs: its stillness is not idleness.
                if (line.rfind("State:", 0) == 0) {
                    const size_t at = line.find_first_not_of(" \t", 6);
                    dead = at != line.npos && (line[at] == 'Z' || line[at] == 'X');
                }
            }
            if (dead) continue;
            t.switches = zelvane::bench::ProcField(status, "voluntary_ctxt_switches") +
                         zelvane::bench::ProcField(status, "nonvoluntary_ctxt_switches");
            threads[std::stoi(e.path().filename())] = t;
        }
    }
    return threads;
}

struct Group {
    const char* label;
    std::vector<pid_t> pids;
};

// Wake-ups per second of each group of processes over the same `seconds`,
// with the threads that woke printed beside them; -1 for a group with no
// thread to watch at the start or the end, whose quiet would be no one's.
std::vector<double> WakeUps(const std::vector<Group>& groups, int seconds) {
    std::vector<std::map<pid_t, Thread>> before;
    for (const Group& g : groups) before.push_back(Threads(g.pids));
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    std::vector<double> rates;
    for (size_t i = 0; i < groups.size(); ++i) {
        const std::map<pid_t, Thread> after = Threads(groups[i].pids);
        if (before[i].empty() || after.empty()) {
            std::printf("  %-15s no threads to watch\n", groups[i].label);
            rates.push_back(-1);
            continue;
        }
        long total = 0;
        std::map<std::string, long> by_name;
        for (const auto& [tid, t] : after) {
            const auto was = before[i].find(tid);
            const long delta = t.switches - (was == before[i].end() ? 0 : was->second.switches);
            total += delta;
            if (delta) by_name[t.name] += delta;
        }
        std::printf("  %-15s %5ld wake-ups in %d s:", groups[i].label, total, seconds);
        for (const auto& [name, n] : by_name) std::printf("  %s %ld", name.c_str(), n);
        std::printf("\n");
        rates.push_back(static_cast<double>(total) / seconds);
    }
    return rates;
}

bool WaitFor(const std::atomic<bool>& flag, int seconds) {
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (!flag && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return flag;
}

pid_t ChildNamed(pid_t parent, const std::string& comm) {
    for (pid_t pid : ProcessTree(parent)) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
        std::string name;
        if (std::getline(in, name) && name == comm) return pid;
    }
    return 0;
}

std::vector<pid_t> Without(std::vector<pid_t> tree, pid_t pid) {
    std::erase(tree, pid);
    return tree;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: idle-bench CLIENT_DIR [SECONDS]\n");
        return 2;
    }
    // Line by line, so that a log shows each phase as it starts.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::string dir = argv[1];
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 10;
    // Animations and fades that are still running when the count starts are
    // not idleness; they are given this long to end.
    constexpr int kSettle = 3;

    httplib::Server server;
    server.Get("/game/s/qzta/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(kPortal, "text/html; charset=utf-8");
    });
    server.Get("/play/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(kGame, "text/html; charset=utf-8");
    });
    server.Get("/loaded", [](const httplib::Request&, httplib::Response& res) {
        g_loaded = true;
        res.status = 204;
    });
    server.Get("/painted", [](const httplib::Request&, httplib::Response& res) {
        g_painted = true;
        res.status = 204;
    });
    server.Get("/wait-open", [](const httplib::Request&, httplib::Response& res) {
        std::unique_lock lock(g_lock);
        g_changed.wait(lock, [] { return g_open; });
        res.status = 204;
    });
    server.set_write_timeout(120);
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    const std::string host = "127.0.0.1:" + std::to_string(port);
    std::ofstream(dir + "/static.ini") << "[qzta]\nstart=1\n[hosts]\nportal=" << host << "\n";

    int status = 0;
    const pid_t client = SpawnQuiet({dir + "/zelvane"}, environ);
    if (client && WaitFor(g_loaded, 30)) {
        std::this_thread::sleep_for(std::chrono::seconds(kSettle));
        std::printf("launcher on the sign-in page:\n");
        const double launcher =
            WakeUps({{"client", {client}}, {"web engine", Without(ProcessTree(client), client)}},
                    seconds)[0];

        {
            std::lock_guard lock(g_lock);
            g_open = true;
        }
        g_changed.notify_all();
        if (WaitFor(g_painted, 30)) {
            std::this_thread::sleep_for(std::chrono::seconds(kSettle));
            std::printf("game window on a still page:\n");
            const pid_t host_pid = ChildNamed(client, "trobelix");
            std::vector<pid_t> engine = Without(ProcessTree(client), client);
            for (pid_t pid : ProcessTree(host_pid)) std::erase(engine, pid);
            const double game = WakeUps({{"client", {client}},
                                         {"web engine", engine},
                                         {"game view host", ProcessTree(host_pid)}},
                                        seconds)[0];
            // The engine checks on the launcher's hidden page with a timer
            // that backs off (10 s, 10 s, 30 s, ...); a minute on, it is
            // quiet.
            std::this_thread::sleep_for(std::chrono::seconds(45));
            std::printf("game window a minute on:\n");
            const double later = WakeUps({{"client", {client}},
                                          {"web engine", engine},
                                          {"game view host", ProcessTree(host_pid)}},
                                         seconds)[0];
            if (launcher < 0 || game < 0 || later < 0) {
                std::fprintf(stderr, "idle-bench: the client was gone while it was watched\n");
                status = 1;
            } else {
                Record("idle", "zelvane", "launcher wake-ups", "1/s", {launcher});
                Record("idle", "zelvane", "game window wake-ups", "1/s", {game});
                Record("idle", "zelvane", "game window wake-ups a minute on", "1/s", {later});
            }
        } else {
            std::fprintf(stderr, "idle-bench: the game page never painted\n");
            status = 1;
        }
    } else {
        std::fprintf(stderr, "idle-bench: the sign-in page never loaded\n");
        status = 1;
    }
    {
        std::lock_guard lock(g_lock);
        g_open = true;
    }
    g_changed.notify_all();
    if (client) StopTree(client);
    server.stop();
    serving.join();
    return status;
}
