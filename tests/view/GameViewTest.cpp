#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "PageServer.h"
#include "Processes.h"
#include "TempDir.h"
#include "TestGameFrame.h"
#include "game/GameViewLauncher.h"
#include "game/ViewChannel.h"
#include "game/ViewCommands.h"
#include "ui/UiTest.h"

namespace zelvane {
namespace {

using namespace zelvane::testing;

// The host brings up WebKit's web and network processes under the sanitizers.
constexpr int kHostMs = 30000;

std::string WindowArg(unsigned long xid) {
    char arg[32];
    std::snprintf(arg, sizeof arg, "0x%lx", xid);
    return arg;
}

// A game window stand-in launching the real host on a page of the test's own
// server.
class GameView : public ::testing::Test {
protected:
    void SetUp() override {
        frame_ = std::make_unique<TestGameFrame>();
        ASSERT_TRUE(PumpUntil([&] { return frame_->get_mapped(); }));
        xid_ = frame_->Xid();
        channel_.set_on_message([this](const ViewMessage& m) { reports_.push_back(m); });
    }

    void TearDown() override {
        channel_.Close();
        // Every host ends and is reaped, whatever the test did.
        if (host_ > 0) {
            EXPECT_TRUE(PumpUntil([&] { return ProcessGone(host_); }, kHostMs));
        }
    }

    // Starts the host and waits for its report; the plug's id, or 0.
    unsigned long Start(const std::string& module_dir, const std::string& address) {
        if (!LaunchGameView(module_dir, xid_, address, channel_, frame_.get())) return 0;
        host_ = channel_.accepted_pid();
        if (!PumpUntil([&] { return !reports_.empty(); }, kHostMs)) return 0;
        EXPECT_EQ(reports_.front().code, VIEW_CMD_HANDLE);
        return ParseViewHandle(reports_.front().text).value_or(0);
    }

    // The game area's corners and middle, on the screen, show `colour`.
    bool AreaShows(uint32_t colour) {
        int x, y;
        WindowOrigin(*frame_, x, y);
        x += TestGameFrame::kAreaX;
        y += TestGameFrame::kAreaY;
        const int w = TestGameFrame::kAreaWidth, h = TestGameFrame::kAreaHeight;
        return ScreenPixel(x, y) == colour && ScreenPixel(x + w / 2, y + h / 2) == colour &&
               ScreenPixel(x + w - 1, y + h - 1) == colour;
    }

    bool HostGone() {
        return PumpUntil([&] { return ProcessGone(host_); }, kHostMs);
    }

    PageServer pages_;
    std::unique_ptr<TestGameFrame> frame_;
    unsigned long xid_ = 0;
    ViewChannel channel_;
    std::vector<ViewMessage> reports_;
    pid_t host_ = 0;
};

TEST_F(GameView, ShowsThePageInTheGameAreaAndReloadsOnRefresh) {
    const std::string address = pages_.GameUrl("server=s1");
    unsigned long plug = Start(BuiltHostDir(), address);
    ASSERT_NE(plug, 0u);
    EXPECT_EQ(ProcessArgs(host_),
              (std::vector<std::string>{BuiltHost(), WindowArg(xid_), address}));

    frame_->Embed(plug);
    EXPECT_TRUE(PumpUntil([&] { return AreaShows(PageServer::kColour); }, kHostMs));
    EXPECT_EQ(pages_.hits(), 1);

    // F9.
    ASSERT_TRUE(channel_.Send(VIEW_CMD_REFRESH, ""));
    EXPECT_TRUE(PumpUntil([&] { return pages_.hits() == 2; }, kHostMs));
    // The first-maximise notice is only noted; the host goes on serving.
    ASSERT_TRUE(channel_.Send(VIEW_CMD_MAXIMIZED, ""));
    ASSERT_TRUE(channel_.Send(VIEW_CMD_REFRESH, ""));
    EXPECT_TRUE(PumpUntil([&] { return pages_.hits() == 3; }, kHostMs));
    EXPECT_TRUE(PumpUntil([&] { return AreaShows(PageServer::kColour); }, kHostMs));
    EXPECT_EQ(reports_.size(), 1u);
    EXPECT_FALSE(ProcessGone(host_));
}

TEST_F(GameView, ProgramFolderAndLongAddressWithBlanksArriveAsOneArgumentEach) {
    TempDir dir;
    const std::string module_dir = dir.path() + "/Program Files/Zel vane/";
    const std::string host = module_dir + kGameViewHostName;
    std::filesystem::create_directories(module_dir);
    std::filesystem::copy_file(BuiltHost(), host);
    std::filesystem::permissions(host, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add);
    // Far past the 260 characters a command line once had room for.
    const std::string address =
        pages_.GameUrl("server=Velmira 一区 &name=a b&pad=" + std::string(600, 'p'));

    ASSERT_NE(Start(module_dir, address), 0u);
    EXPECT_EQ(ProcessArgs(host_), (std::vector<std::string>{host, WindowArg(xid_), address}));
    EXPECT_TRUE(PumpUntil([&] { return pages_.hits() == 1; }, kHostMs));
    EXPECT_EQ(pages_.last_server(), "Velmira 一区 ");
}

TEST_F(GameView, CloseRequestEndsTheHost) {
    unsigned long plug = Start(BuiltHostDir(), pages_.GameUrl());
    ASSERT_NE(plug, 0u);
    frame_->Embed(plug);
    ASSERT_TRUE(channel_.Send(VIEW_CMD_CLOSE, ""));
    EXPECT_TRUE(HostGone());
}

TEST_F(GameView, EndsWhenTheGameWindowGoes) {
    unsigned long plug = Start(BuiltHostDir(), pages_.GameUrl());
    ASSERT_NE(plug, 0u);
    frame_->Embed(plug);
    ASSERT_TRUE(PumpUntil([&] { return AreaShows(PageServer::kColour); }, kHostMs));
    // The channel stays open: the plug losing its socket alone ends the host.
    frame_.reset();
    EXPECT_TRUE(HostGone());
}

TEST_F(GameView, EndsWhenTheChannelCloses) {
    // Not embedded: the end of the channel alone ends the host.
    ASSERT_NE(Start(BuiltHostDir(), pages_.GameUrl()), 0u);
    channel_.Close();
    EXPECT_TRUE(HostGone());
}

}  // namespace
}  // namespace zelvane
