#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ForkedPeer.h"
#include "Processes.h"
#include "game/ViewChannel.h"
#include "ui/UiTest.h"
#include "viewwire/ViewCommands.h"
#include "viewwire/ViewSocket.h"
#include "viewwire/ViewWire.h"

namespace zelvane {
namespace {

using namespace zelvane::testing;

// The game window's side of the channel against peers that are real other
// processes: what reaches the game window, and who is hung up on.
class ViewChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(channel_.Listen(":view-test", 0x5a00001));
        channel_.set_on_message([this](const ViewMessage& m) { got_.push_back(m); });
        channel_.set_on_closed([this] { ++closed_; });
    }

    const std::string report_ = EncodeViewMessage(VIEW_CMD_HANDLE, "3a00007,trobelix");
    ViewChannel channel_;
    std::vector<ViewMessage> got_;
    int closed_ = 0;
};

TEST_F(ViewChannelTest, TakesOnlyTheProcessItStarted) {
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    pid_t host = ForkPeer(channel_.name(),
                          {report_, EncodeViewMessage(VIEW_CMD_REFRESH, ""), false, start[0]});
    channel_.AcceptOnly(host);

    // Someone else finds the name while the host is awaited: hung up on, and
    // its report never reaches the game window.
    pid_t stranger = ForkPeer(channel_.name(), {report_, ""});
    EXPECT_EQ(ExitCode(AwaitExit(stranger)), kPeerDone);
    EXPECT_TRUE(got_.empty());

    ASSERT_EQ(::write(start[1], "!", 1), 1);
    ASSERT_TRUE(PumpUntil([&] { return !got_.empty(); }));
    ASSERT_EQ(got_.size(), 1u);
    EXPECT_EQ(got_[0].code, VIEW_CMD_HANDLE);
    EXPECT_EQ(got_[0].text, "3a00007,trobelix");
    // Once the host is in, nobody else can even connect.
    EXPECT_LT(ConnectViewSocket(channel_.name()), 0);

    // The command is written by the time Send returns; the peer checks the bytes.
    EXPECT_TRUE(channel_.Send(VIEW_CMD_REFRESH, ""));
    EXPECT_EQ(ExitCode(AwaitExit(host)), kPeerDone);
    EXPECT_TRUE(PumpUntil([&] { return closed_ == 1; }));
    EXPECT_FALSE(channel_.Send(VIEW_CMD_REFRESH, ""));
    ::close(start[0]);
    ::close(start[1]);
}

TEST_F(ViewChannelTest, HangsUpOnAHostThatStopsReading) {
    pid_t host = ForkPeer(channel_.name(), {report_, "", true});
    channel_.AcceptOnly(host);
    ASSERT_TRUE(PumpUntil([&] { return got_.size() == 1; }));
    // Far more than the socket buffers hold: without a bound on the wait the
    // game window would hang here for good.
    const std::string text(1024, 'x');
    int sent = 0;
    while (sent < 100000 && channel_.Send(VIEW_CMD_REFRESH, text)) ++sent;
    EXPECT_LT(sent, 100000);
    EXPECT_FALSE(channel_.connected());
    ::kill(host, SIGKILL);
    AwaitExit(host);
}

TEST_F(ViewChannelTest, HangsUpOnAHostThatBreaksTheFraming) {
    // A length far past the cap: the game window must not wait for, or
    // buffer, a gigabyte.
    const std::string broken("\0\0\x03\xe8\x40\0\0\0", 8);
    pid_t host = ForkPeer(channel_.name(), {broken, ""});
    channel_.AcceptOnly(host);
    EXPECT_EQ(ExitCode(AwaitExit(host)), kPeerDone);
    EXPECT_EQ(closed_, 1);
    EXPECT_TRUE(got_.empty());
}

}  // namespace
}  // namespace zelvane
