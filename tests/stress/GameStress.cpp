// The stress run: open the game window with the real game view host, let the
// game run for a second, close it; STRESS_CYCLES times (500 unless set). Then
// the launcher exits. No host may be left, and the client's open descriptors
// and proportional memory must come back to within 10 % of the first cycle's.
#include "common/TestServers.h"  // before any X11 header, whose macros clash with it

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/CMainWnd.h"
#include "common/TempDir.h"
#include "game/CVavorGame.h"
#include "ui/GameTestKit.h"
#include "ui/LauncherDoubles.h"
#include "ui/LauncherPeer.h"
#include "ui/UiTest.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZELVANE_STRESS_ASAN 1
extern "C" void __sanitizer_purge_allocator();
#else
#define ZELVANE_STRESS_ASAN 0
#include <malloc.h>
#endif

namespace zelvane {
namespace {

using namespace zelvane::testing;

// What each open descriptor of this process refers to.
std::vector<std::string> OpenDescriptors() {
    std::vector<std::string> targets;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        targets.push_back(std::filesystem::read_symlink(entry.path(), ec).string());
    }
    return targets;
}

std::string Joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& p : parts) text += p + " ";
    return text;
}

// Proportional set size of this process, in KiB, once the allocator has let
// go of what is free: under the address sanitizer freed memory waits in a
// quarantine and in per-size caches, whose fill says nothing of what the
// program still holds.
long PssKib() {
#if ZELVANE_STRESS_ASAN
    __sanitizer_purge_allocator();
#else
    malloc_trim(0);
#endif
    std::ifstream in("/proc/self/smaps_rollup");
    std::string key;
    long value = 0;
    while (in >> key) {
        if (key == "Pss:") {
            in >> value;
            return value;
        }
        in.ignore(1 << 16, '\n');
    }
    return 0;
}

TEST(GameStress, OpenPlayCloseCycles) {
    const int cycles = std::getenv("STRESS_CYCLES") ? std::atoi(std::getenv("STRESS_CYCLES")) : 500;
    // One cycle would compare the first with itself, and none compare nothing.
    ASSERT_GE(cycles, 2) << "STRESS_CYCLES must be 2 or more";
    HttpTestServer server;
    server.server().Get("/play/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(
            "<html><body style='margin:0;background:#123456'><canvas id=c width=400 height=300>"
            "</canvas><script>let t=0;(function f(){const g=c.getContext('2d');"
            "g.fillStyle='hsl('+(t++%360)+',60%,50%)';g.fillRect(0,0,400,300);"
            "requestAnimationFrame(f)})()</script></body></html>",
            "text/html");
    });
    server.Start();
    TempDir dir;
    const std::string folder =
        MakeProgramFolder(dir.path(), ZELVANE_TROBELIX, "[qzta]\nstart=1\n", "game");

    PeerLog log;
    CMainWnd::Options options;
    options.module_dir = folder + "/";
    options.peers = FakePeers(log);
    options.peers.make_game = RealGameWindows(NoWeb());
    auto launcher = std::make_unique<CMainWnd>(std::move(options));
    launcher->show();
    launcher->SetGameMaximized(false);

    std::vector<std::string> first_fds;
    long first_pss = 0;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        launcher->OpenGame({.address = server.Url("/play/"), .server_name = "星辉一区"});
        auto* game = static_cast<CVavorGame*>(LauncherPeer::game(*launcher));
        ASSERT_NE(game, nullptr) << "cycle " << cycle;
        ASSERT_TRUE(PumpUntil([&] { return game->GameViewEmbedded(); }, 30000))
            << "cycle " << cycle << ": the host did not embed its view";
        // The game runs for a second.
        const auto run_until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        PumpUntil([&] { return std::chrono::steady_clock::now() >= run_until; });
        launcher->PostCloseGame();
        ASSERT_TRUE(PumpUntil([&] { return LauncherPeer::game(*launcher) == nullptr; }, 10000))
            << "cycle " << cycle;
        ASSERT_TRUE(PumpUntil([&] { return HostsRunningFrom(folder) == 0; }, 15000))
            << "cycle " << cycle << ": a host outlived its window";
        const std::vector<std::string> fds = OpenDescriptors();
        const long pss = PssKib();
        // Without a reading, any later one would pass the comparison.
        ASSERT_GT(pss, 0) << "cycle " << cycle << ": no proportional memory reading";
        if (cycle == 1) {
            first_fds = fds;
            first_pss = pss;
        }
        if (cycle == 1 || cycle % 50 == 0 || cycle == cycles) {
            std::printf("stress: cycle %d: %zu descriptors, PSS %ld KiB\n", cycle, fds.size(), pss);
            if (cycle == 1 || cycle == cycles)
                std::printf("  descriptors: %s\n", Joined(fds).c_str());
            std::fflush(stdout);
        }
        if (cycle == cycles) {
            // The test's own server may still hold the last host's
            // connection for a moment; the client's count has to come back.
            const size_t limit = first_fds.size() + first_fds.size() / 10;
            EXPECT_TRUE(PumpUntil([&] { return OpenDescriptors().size() <= limit; }, 15000))
                << "descriptors grew: from " << Joined(first_fds) << "to "
                << Joined(OpenDescriptors());
            EXPECT_LE(pss, first_pss + first_pss / 10) << "memory grew";
        }
    }
    launcher.reset();
    EXPECT_EQ(HostsRunningFrom(folder), 0);
}

}  // namespace
}  // namespace zelvane
