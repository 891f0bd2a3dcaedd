#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tray/DesktopNotification.h"
#include "tray/TestNotifications.h"
#include "tray/TestWatcher.h"

namespace zelvane {
namespace {

using testing::PumpUntil;
using testing::TestNotifications;

class Notification : public ::testing::Test {
protected:
    std::unique_ptr<DesktopNotification> Make(const std::string& icon_name = "") {
        DesktopNotification::Options o;
        o.app_name = "Vantoro Velmira";
        o.icon_name = icon_name;
        // Two pixels: opaque 1,2,3 and half transparent 4,5,6.
        o.icon = {2, 1, {0xFF, 1, 2, 3, 0x80, 4, 5, 6}};
        o.on_default = [this](const std::string& token) {
            ++clicks;
            tokens.push_back(token);
        };
        return std::make_unique<DesktopNotification>(std::move(o));
    }

    TestNotifications server;
    int clicks = 0;
    // The activation token each click came with.
    std::vector<std::string> tokens;
};

TEST_F(Notification, CarriesTheTextTheIconAndTheDefaultAction) {
    ASSERT_TRUE(server.Start());
    auto notice = Make();
    notice->Show("客服消息", "小美");
    ASSERT_TRUE(PumpUntil([&] { return notice->shown_id() != 0; }));
    ASSERT_EQ(server.notices().size(), 1u);
    const TestNotifications::Notice n = server.notices()[0];
    EXPECT_EQ(n.app_name, "Vantoro Velmira");
    EXPECT_EQ(n.summary, "客服消息");
    EXPECT_EQ(n.body, "小美");
    EXPECT_EQ(n.replaces_id, 0u);
    EXPECT_EQ(n.actions, (std::vector<std::string>{"default", "打开"}));
    // No theme icon: the pixels go along, as rows of R, G, B, A.
    EXPECT_EQ(n.app_icon, "");
    EXPECT_EQ(n.image_width, 2);
    EXPECT_EQ(n.image_height, 1);
    EXPECT_EQ(n.image_rowstride, 8);
    EXPECT_TRUE(n.image_alpha);
    EXPECT_EQ(n.image_bits, 8);
    EXPECT_EQ(n.image_channels, 4);
    EXPECT_EQ(n.image_bytes, std::string("\x01\x02\x03\xFF\x04\x05\x06\x80", 8));

    // A new text takes the place of the one on screen.
    notice->Show("客服消息", "阿青");
    ASSERT_TRUE(PumpUntil([&] { return server.notices().size() == 2; }));
    EXPECT_EQ(server.notices()[1].replaces_id, n.id);

    // Another program's notification clicked means nothing to us; ours does.
    server.Invoke(n.id + 100);
    server.Invoke(notice->shown_id());
    ASSERT_TRUE(PumpUntil([&] { return clicks == 1 && notice->shown_id() == 0; }));

    // Shown again and withdrawn: the server is asked to close it, once.
    notice->Show("客服消息", "");
    ASSERT_TRUE(PumpUntil([&] { return notice->shown_id() != 0; }));
    EXPECT_EQ(server.notices().back().replaces_id, 0u);
    const uint32_t id = notice->shown_id();
    notice->Withdraw();
    notice.reset();
    ASSERT_TRUE(PumpUntil([&] { return !server.closed().empty(); }));
    EXPECT_EQ(server.closed(), std::vector<uint32_t>{id});
    EXPECT_EQ(clicks, 1);
}

// The token the server hands out ahead of a click goes with that click, and
// with no other: not one for another program's notification, not an earlier
// one to a click that came without.
TEST_F(Notification, AClickCarriesTheActivationTokenTheServerGaveForIt) {
    ASSERT_TRUE(server.Start());
    auto notice = Make();
    const struct {
        const char* other_token;
        const char* token;
        const char* heard;
    } cases[] = {
        {"", "startup-id_TIME4242", "startup-id_TIME4242"},
        {"someone-elses", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        notice->Show("客服消息", "小美");
        ASSERT_TRUE(PumpUntil([&] { return notice->shown_id() != 0; }));
        const uint32_t id = notice->shown_id();
        const size_t before = tokens.size();
        if (*c.other_token) server.Invoke(id + 100, "default", c.other_token);
        server.Invoke(id, "default", c.token);
        ASSERT_TRUE(PumpUntil([&] { return tokens.size() == before + 1; })) << c.token;
        EXPECT_EQ(tokens.back(), c.heard);
        // Closed by the server after the click: the next one is a new one.
        ASSERT_TRUE(PumpUntil([&] { return notice->shown_id() == 0; }));
    }
}

TEST_F(Notification, AThemeIconGoesByNameWithoutThePixels) {
    ASSERT_TRUE(server.Start());
    auto notice = Make("org.zelvane.Zelvane");
    notice->Show("客服消息", "");
    ASSERT_TRUE(PumpUntil([&] { return server.notices().size() == 1; }));
    EXPECT_EQ(server.notices()[0].app_icon, "org.zelvane.Zelvane");
    EXPECT_EQ(server.notices()[0].image_width, 0);
}

TEST_F(Notification, WithdrawnBeforeTheServerAnsweredItIsClosedWhenItDoes) {
    ASSERT_TRUE(server.Start());
    auto notice = Make();
    // Before the bus is there, nothing goes out at all.
    notice->Show("客服消息", "");
    notice->Withdraw();
    EXPECT_FALSE(notice->waiting());
    notice->Show("客服消息", "first");
    ASSERT_TRUE(PumpUntil([&] { return notice->shown_id() != 0; }));
    EXPECT_EQ(server.notices().size(), 1u);
    notice->Withdraw();
    ASSERT_TRUE(PumpUntil([&] { return server.closed().size() == 1; }));

    // On its way to the server when withdrawn.
    notice->Show("客服消息", "second");
    notice->Withdraw();
    ASSERT_TRUE(PumpUntil([&] { return server.closed().size() == 2; }));
    EXPECT_EQ(server.notices().size(), 2u);
    EXPECT_EQ(server.closed()[1], server.notices().at(1).id);
    EXPECT_EQ(notice->shown_id(), 0u);
}

TEST_F(Notification, WithoutAServerNothingHappensUntilOneComes) {
    auto notice = Make();
    notice->Show("客服消息", "");
    // Gone while the bus answers: the answer finds nothing.
    auto gone = Make();
    gone->Show("客服消息", "");
    gone.reset();
    // Not under way for long: the bus answers that nobody has the name, as
    // no server is started for it.
    ASSERT_TRUE(PumpUntil([&] { return !notice->waiting(); }));
    EXPECT_EQ(notice->shown_id(), 0u);
    ASSERT_TRUE(server.Start());
    notice->Show("客服消息", "later");
    ASSERT_TRUE(PumpUntil([&] { return notice->shown_id() != 0; }));
    ASSERT_EQ(server.notices().size(), 1u);
    EXPECT_EQ(server.notices()[0].body, "later");
    EXPECT_EQ(clicks, 0);
}

// An agent's name from a web page, with a link, a picture of a local file,
// a colour escape and a direction override in it.
constexpr const char* kHostileName =
    "<a href=\"http://evil.test/\">小美</a>\n<img src=\"file:///etc/passwd\">\x1b[1m\xe2\x80\xae";

// A server that reads the body as markup gets it escaped, so that it shows
// the name as it reads and offers no link; one that does not gets the plain
// text. Either is asked what it takes once, before the first notification.
TEST_F(Notification, TheBodyIsEscapedOnlyForAServerThatReadsMarkup) {
    const struct {
        std::vector<std::string> capabilities;
        std::string body;
    } cases[] = {
        {{"actions", "body", "body-markup", "body-hyperlinks", "body-images"},
         "&lt;a href=&quot;http://evil.test/&quot;&gt;小美&lt;/a&gt; "
         "&lt;img src=&quot;file:///etc/passwd&quot;&gt;[1m"},
        {{"actions", "body"},
         "<a href=\"http://evil.test/\">小美</a> <img src=\"file:///etc/passwd\">[1m"},
    };
    ASSERT_TRUE(server.Start());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        server.set_capabilities(c.capabilities);
        const size_t calls = server.calls().size();
        const size_t notices = server.notices().size();
        const size_t closed = server.closed().size();
        auto notice = Make();
        notice->Show("客服<b>消息</b>\x07", kHostileName);
        ASSERT_TRUE(PumpUntil([&] { return notice->shown_id() != 0; }));
        notice->Show("客服消息", kHostileName);
        ASSERT_TRUE(PumpUntil([&] { return server.notices().size() == notices + 2; }));
        EXPECT_EQ(server.notices()[notices].summary, "客服<b>消息</b>");
        EXPECT_EQ(server.notices()[notices].body, c.body);
        EXPECT_EQ(server.notices()[notices + 1].body, c.body);
        EXPECT_EQ(
            std::vector<std::string>(server.calls().begin() + static_cast<std::ptrdiff_t>(calls),
                                     server.calls().end()),
            (std::vector<std::string>{"GetCapabilities", "Notify", "Notify"}));
        notice.reset();
        ASSERT_TRUE(PumpUntil([&] { return server.closed().size() == closed + 1; }));
    }
}

// A server that does not say what it takes might read markup: the body goes
// escaped, and the next notification asks again.
TEST_F(Notification, WithoutTheCapabilitiesTheBodyIsEscaped) {
    server.set_capabilities_fail(true);
    ASSERT_TRUE(server.Start());
    auto notice = Make();
    notice->Show("客服消息", "<b>小美</b>");
    ASSERT_TRUE(PumpUntil([&] { return notice->shown_id() != 0; }));
    EXPECT_EQ(server.notices().at(0).body, "&lt;b&gt;小美&lt;/b&gt;");
    server.set_capabilities_fail(false);
    notice->Show("客服消息", "<b>小美</b>");
    ASSERT_TRUE(PumpUntil([&] { return server.notices().size() == 2; }));
    EXPECT_EQ(server.notices()[1].body, "<b>小美</b>");
    EXPECT_EQ(server.calls(),
              (std::vector<std::string>{"GetCapabilities", "Notify", "GetCapabilities", "Notify"}));
}

TEST(DesktopNotificationPixels, BadSizesGiveNoPixels) {
    EXPECT_EQ(DesktopNotification::RgbaBytes({1, 1, {0x10, 0x20, 0x30, 0x40}}),
              std::string("\x20\x30\x40\x10", 4));
    EXPECT_EQ(DesktopNotification::RgbaBytes({}), "");
    EXPECT_EQ(DesktopNotification::RgbaBytes({2, 1, {1, 2, 3, 4}}), "");
    EXPECT_EQ(DesktopNotification::RgbaBytes({-1, -4, {1, 2, 3, 4}}), "");
}

// Run without a session bus (see tests/tray/CMakeLists.txt).
TEST(NoSessionBus, ANotificationIsQuietlyDropped) {
    bool done = false;
    // One that goes while the bus is still looked for.
    auto gone = std::make_unique<DesktopNotification>(DesktopNotification::Options{});
    gone->Show("客服消息", "");
    gone.reset();
    DesktopNotification::Options o;
    o.on_default = [&](const std::string&) { done = true; };
    auto notice = std::make_unique<DesktopNotification>(std::move(o));
    notice->Show("客服消息", "");
    notice->Show("客服消息", "again");
    ASSERT_TRUE(PumpUntil([&] { return !notice->waiting(); }));
    EXPECT_EQ(notice->shown_id(), 0u);
    // Nothing more is tried.
    notice->Show("客服消息", "");
    EXPECT_FALSE(notice->waiting());
    notice->Withdraw();
    notice.reset();
    EXPECT_FALSE(done);
}

}  // namespace
}  // namespace zelvane
