#include "common/TestServers.h"  // before any X11 header, whose macros clash with it

#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include "UiTest.h"
#include "common/TempDir.h"

extern char** environ;

namespace zelvane {
namespace {

using namespace zelvane::testing;

// The real program, installed in a folder of its own, started as a player would.
class Startup : public ::testing::Test {
protected:
    void SetUp() override {
        server.server().Get(
            "/game/s/qzta/", [this](const httplib::Request&, httplib::Response& res) {
                std::lock_guard lock(mutex);
                ++sign_ins;
                res.set_content("<html><body style='background:#123456'>portal</body></html>",
                                "text/html");
            });
        server.Start();
        for (const char* file : {"zelvane", "libzelvane-web.so", "trobelix"}) {
            std::filesystem::copy_file(std::string(ZELVANE_BIN_DIR) + "/" + file, dir.File(file));
        }
        WriteFile(dir.File("static.ini"),
                  "[qzta]\nstart=1\n[hosts]\nportal=" + server.Host() + "\n");
    }

    void TearDown() override {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }

    void Start(const std::vector<std::string>& args) {
        std::vector<std::string> argv{dir.File("zelvane")};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> raw;
        for (auto& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        ASSERT_EQ(posix_spawn(&pid, raw[0], nullptr, nullptr, raw.data(), environ), 0);
    }

    int SignIns() {
        std::lock_guard lock(mutex);
        return sign_ins;
    }

    bool LauncherVisible() { return VisibleWindowNamed("VantoroVelmira"); }

    TempDir dir;
    HttpTestServer server;
    std::mutex mutex;
    int sign_ins = 0;
    pid_t pid = -1;
};

TEST_F(Startup, OnlyAnExactSwitchStartsHidden) {
    struct {
        std::vector<std::string> args;
        bool hidden;
    } cases[] = {
        {{"-hh"}, true}, {{" \t-hh  "}, true},  {{"-HH"}, false}, {{"/hh"}, false},
        {{"-h"}, false}, {{"-hh", "x"}, false}, {{}, false},
    };
    for (const auto& c : cases) {
        const std::string name = c.args.empty() ? "<none>" : c.args[0];
        sign_ins = 0;
        Start(c.args);
        if (c.hidden) {
            // Nothing on screen and nothing loaded until the boss key, once the
            // client holds it, brings the launcher up and the portal with it.
            ASSERT_TRUE(PressUntilTakenByAnotherClient(XK_F10, [&] {
                EXPECT_FALSE(LauncherVisible()) << name;
                EXPECT_EQ(SignIns(), 0) << name;
            })) << name;
            EXPECT_TRUE(PumpUntil([&] { return LauncherVisible(); }, 10000)) << name;
        } else {
            EXPECT_TRUE(PumpUntil([&] { return LauncherVisible(); }, 15000)) << name;
        }
        EXPECT_TRUE(PumpUntil([&] { return SignIns() == 1; }, 15000)) << name;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        pid = -1;
        PumpUntil([&] { return !LauncherVisible(); });
    }
}

TEST_F(Startup, OnAWaylandDesktopItRunsThroughX11) {
    // A Wayland session names its compositor and may ask for its backend; the
    // client still needs X11 for the game view and must not end up without a
    // window.
    setenv("WAYLAND_DISPLAY", "wayland-zelvane-test", 1);
    setenv("GDK_BACKEND", "wayland", 1);
    Start({});
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("GDK_BACKEND");
    EXPECT_TRUE(PumpUntil([&] { return LauncherVisible(); }, 15000));
    EXPECT_TRUE(PumpUntil([&] { return SignIns() == 1; }, 15000));
}

// What start-up never uses is not loaded for it: the network library comes
// with the first request, which the sign-in page does not make.
TEST_F(Startup, TheSignInPageShowsWithoutTheNetworkLibrary) {
    Start({});
    ASSERT_TRUE(PumpUntil([&] { return LauncherVisible(); }, 15000));
    ASSERT_TRUE(PumpUntil([&] { return SignIns() == 1; }, 15000));
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    ASSERT_TRUE(maps.good());
    int mapped = 0;
    for (std::string line; std::getline(maps, line); ++mapped) {
        EXPECT_EQ(line.find("libcurl"), std::string::npos) << line;
    }
    EXPECT_GT(mapped, 0);
}

TEST_F(Startup, WithoutADisplayItEndsWithAnError) {
    std::string display = getenv("DISPLAY");
    unsetenv("DISPLAY");
    Start({});
    setenv("DISPLAY", display.c_str(), 1);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace zelvane
