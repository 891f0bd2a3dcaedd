#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace zelvane::bench {

// A process and every process below it, read from /proc at one moment.
inline std::vector<pid_t> ProcessTree(pid_t root) {
    std::map<pid_t, pid_t> parent;
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        const std::string name = e.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(e.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // The command name may hold spaces and parentheses: the fields after
        // it start at the last ')'.
        const size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int ppid = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) != 2) continue;
        parent[std::stoi(name)] = ppid;
    }
    std::vector<pid_t> tree;
    for (const auto& [pid, ppid] : parent) {
        for (pid_t p = pid; p > 1; p = parent.count(p) ? parent[p] : 0) {
            if (p == root) {
                tree.push_back(pid);
                break;
            }
        }
    }
    return tree;
}

// One "Name:   value kB" field of a /proc file, in KiB; 0 when missing.
inline long ProcField(const std::string& file, const char* field) {
    std::ifstream in(file);
    const std::string prefix = std::string(field) + ":";
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(prefix, 0) == 0) return std::atol(line.c_str() + prefix.size());
    }
    return 0;
}

// Memory of a process tree, in KiB. Resident size counts every shared page
// once per process that maps it (the web engine's libraries in each of its
// processes); the proportional size splits each shared page among its users,
// so the sum over the tree is what the tree really costs.
struct TreeMemory {
    long rss_kb = 0;
    long pss_kb = 0;
};

inline TreeMemory ReadTreeMemory(pid_t root, bool with_pss) {
    TreeMemory m;
    for (pid_t pid : ProcessTree(root)) {
        const std::string dir = "/proc/" + std::to_string(pid);
        m.rss_kb += ProcField(dir + "/status", "VmRSS");
        if (with_pss) m.pss_kb += ProcField(dir + "/smaps_rollup", "Pss");
    }
    return m;
}

// The peaks of a tree's memory over a run. Proportional sizes cost the kernel
// a walk of every mapping, so they are sampled less often than resident ones.
class PeakMemory {
public:
    void Sample(pid_t root) {
        if (!root) return;
        const auto now = std::chrono::steady_clock::now();
        const bool pss = now >= m_nextPss;
        if (pss) m_nextPss = now + std::chrono::milliseconds(100);
        const TreeMemory m = ReadTreeMemory(root, pss);
        m_peak.rss_kb = std::max(m_peak.rss_kb, m.rss_kb);
        if (pss) m_peak.pss_kb = std::max(m_peak.pss_kb, m.pss_kb);
    }
    double RssMib() const { return static_cast<double>(m_peak.rss_kb) / 1024.0; }
    double PssMib() const { return static_cast<double>(m_peak.pss_kb) / 1024.0; }

private:
    TreeMemory m_peak;
    std::chrono::steady_clock::time_point m_nextPss{};
};

// Starts a program with its output thrown away; 0 when it cannot start.
inline pid_t SpawnQuiet(const std::vector<std::string>& argv, char** env) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env) != 0) pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Ends a program and everything it started (helpers that outlive a killed
// parent would weigh on the next run), then lets the machine settle.
inline void StopTree(pid_t pid) {
    std::vector<pid_t> tree = ProcessTree(pid);
    kill(pid, SIGTERM);
    for (int i = 0; i < 300 && waitpid(pid, nullptr, WNOHANG) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    for (pid_t child : tree) {
        if (child != pid) kill(child, SIGKILL);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

// One figure of one program: printed, and appended to the file named by
// ZELVANE_BENCH_RESULTS (tab-separated: figure, program, metric, unit, median,
// runs) for the report's JSON and chart.
inline void Record(const std::string& figure, const std::string& program, const std::string& metric,
                   const std::string& unit, const std::vector<double>& samples) {
    const double median = Median(samples);
    std::printf("%-14s %-9s %-22s median %9.1f %-4s (%zu runs)\n", figure.c_str(), program.c_str(),
                metric.c_str(), median, unit.c_str(), samples.size());
    std::fflush(stdout);
    if (const char* path = std::getenv("ZELVANE_BENCH_RESULTS")) {
        std::ofstream out(path, std::ios::app);
        out << figure << '\t' << program << '\t' << metric << '\t' << unit << '\t' << median << '\t'
            << samples.size() << '\n';
    }
}

}  // namespace zelvane::bench
