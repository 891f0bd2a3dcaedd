// Time from process start to DOMContentLoaded of the sign-in page, and the
// peak memory (resident and proportional) of the program with all its child
// processes, for the client and for other programs showing the same page. The page reports
// DOMContentLoaded back to this program's own server, so every program is timed the same way.
//
//   web-start-bench RUNS CLIENT_DIR [NAME=COMMAND_WITH_{URL} ...]
// CLIENT_DIR holds zelvane; its static.ini is pointed at the bench's server.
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
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchUtil.h"

extern char** environ;

using zelvane::bench::PeakMemory;
using zelvane::bench::Record;
using zelvane::bench::SpawnQuiet;
using zelvane::bench::StopTree;

namespace {

using Clock = std::chrono::steady_clock;

// Written by the /loaded handler on the server's thread as steady-clock nanoseconds and read by
// RunOnce's loop; zero means no report yet, so each run resets it before starting.
std::atomic<int64_t> g_loaded_at{0};

constexpr const char* kPage = R"(<!doctype html><html><head><meta charset="utf-8">
<title>登录</title><style>body{margin:0;background:#0b1530;color:#f0d58a;font:14px sans-serif}
.box{margin:40px auto;width:420px;padding:24px;border:1px solid #c9a14a}</style></head>
<body><div class="box"><h2>账号登录</h2><input placeholder="账号"><input type="password"
placeholder="密码"><button>登 录</button></div><script>
document.addEventListener('DOMContentLoaded', () => { new Image().src = '/loaded?' + Date.now(); });
</script></body></html>)";

// ms stays -1 when the page never reported within the run's time; main keeps only samples with ms
// of zero or more.
struct Sample {
    double ms = -1;
    double rss_mib = 0;
    double pss_mib = 0;
};

// Samples the process tree's memory every 10 ms for up to 30 s, and after the first report keeps
// sampling 2 s more. For example, a report 850 ms after start gives ms = 850, and sampling ends
// near 2.85 s.
Sample RunOnce(const std::vector<std::string>& argv) {
    g_loaded_at = 0;
    const auto start = Clock::now();
    Sample s;
    const pid_t pid = SpawnQuiet(argv, environ);
    // A failed spawn returns ms = -1, so the run is dropped like a timeout.
    if (!pid) return s;
    // The clock is read before the spawn, so the time includes the cost of starting the process.
    const auto start_ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count();
    PeakMemory peak;
    // Only read once ms is set, and it is set in the same step.
    Clock::time_point settle{};
    while (Clock::now() - start < std::chrono::seconds(30)) {
        peak.Sample(pid);
        // Only the first report counts; a later one neither changes ms nor pushes the settle time
        // back.
        if (g_loaded_at && s.ms < 0) {
            s.ms = static_cast<double>(g_loaded_at - start_ns) / 1e6;
            settle = Clock::now() + std::chrono::seconds(2);
        }
        // The 2 s after the load let memory that grows once the page is shown count toward the
        // peak.
        if (s.ms >= 0 && Clock::now() > settle) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    s.rss_mib = peak.RssMib();
    s.pss_mib = peak.PssMib();
    // The tree is stopped whether or not the page reported, so no run leaves processes behind for
    // the next.
    StopTree(pid);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: web-start-bench RUNS CLIENT_DIR [NAME=COMMAND {URL}]...\n");
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    const std::string client_dir = argv[2];
    httplib::Server server;
    server.Get("/game/s/qzta/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(kPage, "text/html; charset=utf-8");
    });
    server.Get("/loaded", [](const httplib::Request&, httplib::Response& res) {
        g_loaded_at =
            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
                .count();
        res.status = 204;
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    const std::string host = "127.0.0.1:" + std::to_string(port);
    // Substituted into the other programs' commands; the client reaches the same server through
    // the host written to static.ini below.
    const std::string url = "http://" + host + "/game/s/qzta/?uid=&suid=";
    {
        // The scope closes the file, flushing it before any client starts and reads it.
        std::ofstream ini(client_dir + "/static.ini");
        ini << "[qzta]\nstart=1\n[hosts]\nportal=" << host << "\n";
    }

    std::vector<std::pair<std::string, std::vector<std::string>>> programs;
    // The client is always index 0, ahead of the programs from the command line.
    programs.push_back({"zelvane", {client_dir + "/zelvane"}});
    for (int i = 3; i < argc; ++i) {
        std::string program = argv[i];
        // Without '=', eq is npos and eq + 1 wraps to 0, so both the name and the command are the
        // whole argument.
        size_t eq = program.find('=');
        std::vector<std::string> words;
        std::istringstream in(program.substr(eq + 1));
        // Words split on whitespace only; only the first {URL} in each word is replaced.
        for (std::string w; in >> w;) {
            if (size_t at = w.find("{URL}"); at != std::string::npos) w.replace(at, 5, url);
            words.push_back(w);
        }
        programs.push_back({program.substr(0, eq), words});
    }
    // Each run starts every program once, in turn, so that the machine's
    // moods fall on all of them alike.
    std::vector<Sample> ok[16];
    // There is one result slot per program, so at most 15 programs besides the client.
    if (programs.size() > std::size(ok)) return 2;
    for (int r = 0; r < runs; ++r) {
        for (size_t p = 0; p < programs.size(); ++p) {
            if (Sample s = RunOnce(programs[p].second); s.ms >= 0) ok[p].push_back(s);
        }
    }
    for (size_t p = 0; p < programs.size(); ++p) {
        std::vector<double> ms, rss, pss;
        for (const Sample& s : ok[p]) {
            ms.push_back(s.ms);
            rss.push_back(s.rss_mib);
            pss.push_back(s.pss_mib);
        }
        const std::string& name = programs[p].first;
        // A program whose every run failed is still recorded, with empty lists.
        Record("start-dcl", name, "DOMContentLoaded", "ms", ms);
        Record("start-dcl", name, "peak memory RSS", "MiB", rss);
        Record("start-dcl", name, "peak memory PSS", "MiB", pss);
    }
    // Stopping first makes listen_after_bind return, so the join can finish.
    server.stop();
    serving.join();
    return 0;
}
