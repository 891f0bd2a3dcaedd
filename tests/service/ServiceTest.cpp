#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "RecordingPlugin.h"
#include "common/TempDir.h"
#include "game/CustomerService.h"
#include "hostshare/GameFrame.h"
#include "service/ServiceNotify.h"
#include "service/ServicePlugin.h"
#include "service/ServiceText.h"
#include "titlebar/ServiceButton.h"

namespace zelvane {
namespace {

using testing::RecordingPlugin;
using testing::TempDir;

struct SplitCase {
    const char* text;
    bool starts;
    ServiceData fields;
};

TEST(ServiceText, SplitsSevenFieldsEachEndedByABar) {
    const SplitCase cases[] = {
        {"", false, {}},
        {"no bar at all", false, {}},
        {"a|b|c|d|e|f|g|", true, {"a", "b", "c", "d", "e", "f", "g"}},
        // Three fields: the rest stay empty.
        {"u|g|f|", true, {"u", "g", "f", "", "", "", ""}},
        // The third lacks its "|": not used.
        {"u|g|f", true, {"u", "g", "", "", "", "", ""}},
        // Past the seventh "|" nothing is read.
        {"1|2|3|4|5|6|7|8|9|", true, {"1", "2", "3", "4", "5", "6", "7"}},
        {"|||", true, {"", "", "", "", "", "", ""}},
        {"咨 询|a&b c|", true, {"咨 询", "a&b c", "", "", "", "", ""}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<ServiceData> data = SplitServiceText(c.text);
        ASSERT_EQ(data.has_value(), c.starts);
        if (data) {
            EXPECT_EQ(*data, c.fields);
        }
    }
}

// The test plug-in's variants, each in a folder of its own.
std::string PluginFolder(const char* variant) {
    return std::string(ZELVANE_TEST_PLUGINS) + "/" + variant + "/";
}

const ServiceData kData = {"d0", "d1", "d2", "d3", "d4", "d5", "d6"};

TEST(ServicePlugin, CallsEachExportWithItsArgumentsInOrder) {
    ServicePluginLoader loader(PluginFolder("full"));
    ServicePlugin* plugin = loader.Load();
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(loader.Load(), plugin);
    RecordingPlugin recording(PluginFolder("full"));
    recording.Forget();

    EXPECT_TRUE(plugin->Init("svc.test:81", kData));
    EXPECT_TRUE(plugin->OnGetLok(&OnServiceNotify));
    EXPECT_EQ(plugin->SetAcc(kData), std::optional<bool>(true));
    EXPECT_EQ(plugin->SetLnk(kData), std::optional<std::string>("http://chat.test/room?player=d0"));
    // A huge link is copied no further than a link can reach.
    ServiceData huge = kData;
    huge[0] = "huge link";
    EXPECT_EQ(plugin->SetLnk(huge)->size(), kPluginTextBytes);
    for (const char* none : {"no link", "empty link"}) {
        ServiceData data = kData;
        data[0] = none;
        // No link: nothing opens, rather than a chat on an empty address.
        EXPECT_EQ(plugin->SetLnk(data), std::nullopt) << none;
    }
    EXPECT_EQ(recording.Calls(),
              "init(svc.test:81,02170330,AAClzik,d1,d4,d2,d5,d3,d6,cs)\n"
              "ongetlok(callback)\n"
              "setacc(02170330,AAClzik,咨询-,d1)\n"
              "setlnk(02170330,AAClzik,d0,咨询-,d1)\n"
              "setlnk(02170330,AAClzik,huge link,咨询-,d1)\n"
              "setlnk(02170330,AAClzik,no link,咨询-,d1)\n"
              "setlnk(02170330,AAClzik,empty link,咨询-,d1)\n");
    // The label goes out as UTF-8.
    EXPECT_EQ(std::string(kServiceLabel), "\xE5\x92\xA8\xE8\xAF\xA2-");

    ServiceData refused = kData;
    refused[1] = "refused";
    EXPECT_EQ(plugin->SetAcc(refused), std::optional<bool>(false));
}

// The plug-in's link goes to a browser: it is taken whole or not at all.
TEST(ServiceLink, OnlyValidLinksOfBoundedLengthAreTaken) {
    const std::string longest = "http://chat.test/" + std::string(kServiceLinkChars - 17, 'x');
    const std::string chinese = "http://chat.test/房间?玩家=一";
    const struct {
        const char* name;
        std::string bytes;
        bool taken;
    } cases[] = {
        {"plain", "http://chat.test/room?player=d0", true},
        {"chinese", chinese, true},
        {"longest", longest, true},
        {"one_character_too_long", longest + "x", false},
        // Characters, not bytes, count: this one has fewer than the limit.
        {"many_bytes_few_characters",
         "http://chat.test/" +
             [] {
                 std::string s;
                 for (size_t i = 0; i < kServiceLinkChars / 2; ++i) s += "房";
                 return s;
             }(),
         true},
        {"cut_sequence", "http://chat.test/\xE4\xBD", false},
        {"lone_continuation", "http://chat.test/\x80x", false},
        {"surrogate", "http://chat.test/\xED\xA0\x80", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string> link = CheckedServiceLink(c.bytes);
        ASSERT_EQ(link.has_value(), c.taken);
        if (link) {
            EXPECT_EQ(*link, c.bytes);
        }
    }
}

TEST(PluginText, IsCopiedNoFurtherThanALinkCanReach) {
    EXPECT_EQ(CopyPluginText(nullptr), "");
    EXPECT_EQ(CopyPluginText("http://chat.test/1"), "http://chat.test/1");
    const std::string huge(1 << 20, 'x');
    EXPECT_EQ(CopyPluginText(huge.c_str()), huge.substr(0, kPluginTextBytes));
    // Cut there, the text is still too long to pass for a link.
    EXPECT_EQ(CheckedServiceLink(CopyPluginText(huge.c_str())), std::nullopt);
    const std::string wide = [] {
        std::string s;
        for (size_t i = 0; i < kServiceLinkChars * 2; ++i) s += "\xF0\x9F\x98\x80";
        return s;
    }();
    EXPECT_EQ(CheckedServiceLink(CopyPluginText(wide.c_str())), std::nullopt);
}

TEST(ServicePlugin, TellsMissingExportsFromFailedCalls) {
    ServicePluginLoader init_fails(PluginFolder("init_fails"));
    EXPECT_FALSE(init_fails.Load()->Init("h", kData));
    EXPECT_FALSE(ServicePluginLoader(PluginFolder("no_init")).Load()->Init("h", kData));
    EXPECT_FALSE(
        ServicePluginLoader(PluginFolder("no_ongetlok")).Load()->OnGetLok(&OnServiceNotify));
    EXPECT_EQ(ServicePluginLoader(PluginFolder("no_setacc")).Load()->SetAcc(kData), std::nullopt);
    // The library stays loaded whatever its init said.
    EXPECT_EQ(init_fails.Load()->SetAcc(kData), std::optional<bool>(true));
}

TEST(ServicePlugin, LoadsOnlyFromTheProgramFolderAndTriesAgainLater) {
    TempDir dir;
    const std::string folder = dir.path() + "/";
    ServicePluginLoader loader(folder);
    EXPECT_EQ(loader.Load(), nullptr);
    // Never through the library search path.
    EXPECT_EQ(ServicePluginLoader("").Load(), nullptr);
    EXPECT_EQ(ServicePluginLoader("relative/").Load(), nullptr);
    // Not a library at all.
    {
        std::FILE* f = std::fopen((folder + "Ostrelsvc.so").c_str(), "w");
        std::fputs("not a library", f);
        std::fclose(f);
    }
    EXPECT_EQ(loader.Load(), nullptr);
    // Put in place later, it is found.
    std::filesystem::copy_file(PluginFolder("full") + "Ostrelsvc.so", folder + "Ostrelsvc.so",
                               std::filesystem::copy_options::overwrite_existing);
    EXPECT_NE(loader.Load(), nullptr);
}

TEST(ServiceNotifications, ReachTheAttachedReceiverFromAnyThreadUntilDetached) {
    EXPECT_EQ(OnServiceNotify("nobody listens"), 0);

    std::mutex mutex;
    std::vector<std::string> got;
    const uint64_t first = ServiceNotifications::Attach([&](std::string text) {
        std::lock_guard lock(mutex);
        got.push_back(std::move(text));
    });
    std::string text = "http://chat.test/1";
    int result = -1;
    std::thread([&] { result = OnServiceNotify(text.c_str()); }).join();
    // The text is the plug-in's: a copy travels.
    text = "overwritten";
    EXPECT_EQ(result, 1);
    EXPECT_EQ(OnServiceNotify(nullptr), 1);
    EXPECT_EQ(got, (std::vector<std::string>{"http://chat.test/1", ""}));
    // A text of any length costs no more than the longest link.
    const std::string huge(1 << 20, 'x');
    EXPECT_EQ(OnServiceNotify(huge.c_str()), 1);
    EXPECT_EQ(got.back().size(), kPluginTextBytes);

    // A later receiver is not removed by the earlier one's detach.
    const uint64_t second = ServiceNotifications::Attach([&](std::string) {});
    ServiceNotifications::Detach(first);
    EXPECT_EQ(OnServiceNotify("x"), 1);
    ServiceNotifications::Detach(second);
    EXPECT_EQ(OnServiceNotify("x"), 0);
}

TEST(ServiceNotifications, DetachWaitsForADeliveryUnderWay) {
    std::atomic<bool> inside{false}, release{false}, after_detach{false};
    const uint64_t id = ServiceNotifications::Attach([&](std::string) {
        inside = true;
        while (!release) std::this_thread::yield();
        // The receiver's owner must still be there: detach has not returned.
        EXPECT_FALSE(after_detach.load());
    });
    std::thread plugin([] { OnServiceNotify("slow"); });
    while (!inside) std::this_thread::yield();
    std::thread owner([&] {
        ServiceNotifications::Detach(id);
        after_detach = true;
    });
    release = true;
    owner.join();
    plugin.join();
    EXPECT_TRUE(after_detach);
}

struct PlaceCase {
    int width;
    bool bind;
    int left;
    int caption_right;
};

TEST(ServiceButton, SitsBesideTheBindButtonOrInItsPlace) {
    const PlaceCase cases[] = {
        {1300, true, 1300 - 612, 1300 - 617},
        {1300, false, 1300 - 471, 1300 - 476},
        {1050, true, 1050 - 612, 1050 - 617},
        {1920, false, 1920 - 471, 1920 - 476},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << (c.bind ? " with bind" : " alone"));
        TitleBarLayout l = LayoutTitleBar(c.width, {}, c.bind, false);
        PlaceServiceButton(l, c.width, c.bind);
        EXPECT_EQ(l.service, (SkinRect{c.left, 9, c.left + 75, 31}));
        EXPECT_EQ(l.caption, (SkinRect{0, 0, c.caption_right, kTitleBarHeight}));
        // The same place the title bar's own layout gives it.
        EXPECT_EQ(LayoutTitleBar(c.width, {}, c.bind, true).service, l.service);
    }
}

TEST(ServiceButton, BlinksOnAndOffWhileRunningAndShowsWhenStopped) {
    ServiceBlink blink;
    EXPECT_TRUE(blink.ButtonDrawn());
    blink.Start();
    const std::vector<bool> want = {true, false, true, false};
    std::vector<bool> seen;
    for (int i = 0; i < 4; ++i) {
        seen.push_back(blink.ButtonDrawn());
        blink.Tick();
    }
    EXPECT_EQ(seen, want);
    // A second message keeps the phase it finds.
    blink.Tick();
    blink.Start();
    EXPECT_FALSE(blink.ButtonDrawn());
    blink.Stop();
    EXPECT_TRUE(blink.ButtonDrawn());
}

}  // namespace
}  // namespace zelvane
