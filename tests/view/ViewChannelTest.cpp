#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ForkedPeer.h"
#include "Processes.h"
#include "gameview/ViewChannel.h"
#include "ui/UiTest.h"
#include "viewwire/ViewCommands.h"
#include "viewwire/ViewSocket.h"
#include "viewwire/ViewWire.h"

namespace zelvane {
namespace {

using namespace zelvane::testing;

// The game window's side of the channel against peers that are real other
// processes holding the other end: what reaches the game window, and when it
// hangs up.
class ViewChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_channel.set_on_message([this](const ViewMessage& m) { m_got.push_back(m); });
        m_channel.set_on_closed([this] { ++m_closed; });
    }

    // A peer process on the other end of a new channel.
    pid_t StartPeer(const PeerScript& script) {
        int ours = -1, theirs = -1;
        if (!ViewSocketPair(ours, theirs)) return -1;
        const pid_t peer = ForkPeer(theirs, script);
        ::close(theirs);
        m_channel.Adopt(ours, peer);
        return peer;
    }

    const std::string m_report = EncodeViewMessage(VIEW_CMD_PAGE_AUDIO, "0,1");
    ViewChannel m_channel;
    std::vector<ViewMessage> m_got;
    int m_closed = 0;
};

TEST_F(ViewChannelTest, CarriesReportsAndCommandsBothWays) {
    const pid_t host = StartPeer({m_report, EncodeViewMessage(VIEW_CMD_REFRESH, "")});
    EXPECT_EQ(m_channel.host_pid(), host);
    ASSERT_TRUE(PumpUntil([&] { return !m_got.empty(); }));
    ASSERT_EQ(m_got.size(), 1u);
    EXPECT_EQ(m_got[0].code, VIEW_CMD_PAGE_AUDIO);
    EXPECT_EQ(m_got[0].text, "0,1");

    // The command is written by the time Send returns; the peer checks the bytes.
    EXPECT_TRUE(m_channel.Send(VIEW_CMD_REFRESH, ""));
    EXPECT_EQ(ExitCode(AwaitExit(host)), kPeerDone);
    EXPECT_TRUE(PumpUntil([&] { return m_closed == 1; }));
    EXPECT_FALSE(m_channel.Send(VIEW_CMD_REFRESH, ""));
}

TEST_F(ViewChannelTest, HangsUpOnAHostThatStopsReading) {
    pid_t host = StartPeer({m_report, "", true});
    ASSERT_TRUE(PumpUntil([&] { return m_got.size() == 1; }));
    // Far more than the socket buffers hold: without a bound on the wait the
    // game window would hang here for good.
    const std::string text(1024, 'x');
    int sent = 0;
    while (sent < 100000 && m_channel.Send(VIEW_CMD_REFRESH, text)) ++sent;
    EXPECT_LT(sent, 100000);
    EXPECT_FALSE(m_channel.connected());
    ::kill(host, SIGKILL);
    AwaitExit(host);
}

TEST_F(ViewChannelTest, HangsUpOnAHostThatBreaksTheFraming) {
    // A length far past the cap: the game window must not wait for, or
    // buffer, a gigabyte.
    const std::string broken("\0\0\x03\xe8\x40\0\0\0", 8);
    pid_t host = StartPeer({broken, ""});
    EXPECT_EQ(ExitCode(AwaitExit(host)), kPeerDone);
    EXPECT_TRUE(PumpUntil([&] { return m_closed == 1; }));
    EXPECT_TRUE(m_got.empty());
}

}  // namespace
}  // namespace zelvane
