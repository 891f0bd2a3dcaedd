/*
 * Tests two things: that cairo images are converted into the pixel form a panel reads, and that a
 * StatusNotifierItem registers with a watcher, serves its item and menu objects on the session
 * bus, and passes panel calls to its owner's callbacks. The Item fixture builds items whose
 * callbacks record into the fixture's own vectors. It drives a TestWatcher that tests start, stop,
 * make refuse or leave without a host, then check what the owner heard. PumpUntil runs the main
 * loop until a condition holds, because the tests wait on bus exchanges.
 */
#include <gtest/gtest.h>

#include <memory>

#include "tray/StatusNotifierItem.h"
#include "tray/TestWatcher.h"

namespace zelvane {
namespace {

using testing::Printed;
using testing::PumpUntil;
using testing::TestWatcher;

// Interface names used for property reads, calls and signal matches on the item's two object
// paths.
constexpr const char* kItem = "org.kde.StatusNotifierItem";
constexpr const char* kMenu = "com.canonical.dbusmenu";

TEST(TrayPixmap, CarriesUnpremultipliedPixelsInNetworkOrder) {
    // Each case pairs a native-endian cairo word with the bytes expected out: alpha, red, green,
    // blue, with the colour taken back out of the alpha. In the half transparent case alpha is
    // 0x80 and red 0x40; 0x40 × 255 / 0x80 = 127.5 is expected as 0x80, and blue 0x20 gives 63.75,
    // expected as 0x40.
    struct Case {
        uint32_t cairo;
        std::vector<uint8_t> argb;
    } cases[] = {
        {0xFFFF0000, {0xFF, 0xFF, 0x00, 0x00}},
        {0xFF0000FF, {0xFF, 0x00, 0x00, 0xFF}},
        // Half transparent: cairo keeps the colour multiplied by the alpha.
        {0x80400020, {0x80, 0x80, 0x00, 0x40}},
        {0x00000000, {0x00, 0x00, 0x00, 0x00}},
        // A word cairo never writes (colour above alpha) stays in range.
        {0x10FF0000, {0x10, 0xFF, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        // One pixel in a row with padding after it.
        uint32_t row[2] = {c.cairo, 0xDEADBEEF};
        // With width 1 and a stride of 8 bytes, the second word is padding, and the four expected
        // bytes show it is skipped. Building the row from uint32_t words puts the input in host
        // byte order, as cairo's is.
        TrayPixmap p = TrayPixmapFromCairo(reinterpret_cast<const unsigned char*>(row), 1, 1, 8);
        EXPECT_EQ(p.width, 1);
        EXPECT_EQ(p.argb, c.argb) << std::hex << c.cairo;
    }

    // Two rows of one pixel, each followed by a padding word: the rows are expected joined with no
    // padding, eight bytes in all.
    uint32_t two_rows[4] = {0xFF010203, 0x0, 0xFF040506, 0x0};
    TrayPixmap p = TrayPixmapFromCairo(reinterpret_cast<const unsigned char*>(two_rows), 1, 2, 8);
    EXPECT_EQ(p.argb, (std::vector<uint8_t>{0xFF, 1, 2, 3, 0xFF, 4, 5, 6}));

    // Each bad input below is expected to give an empty pixel vector: null data, zero width,
    // negative height, a stride of 4 shorter than the 8 bytes two pixels need, and a width or
    // height of 100000.
    const unsigned char pixel[4] = {};
    struct Bad {
        const unsigned char* data;
        int width, height, stride;
    } bad[] = {{nullptr, 1, 1, 4}, {pixel, 0, 1, 4},      {pixel, 1, -1, 4},
               {pixel, 2, 1, 4},   {pixel, 100000, 1, 4}, {pixel, 1, 100000, 4}};
    for (const Bad& b : bad) {
        EXPECT_TRUE(TrayPixmapFromCairo(b.data, b.width, b.height, b.stride).argb.empty())
            << b.width << "x" << b.height << " stride " << b.stride;
    }
}

class Item : public ::testing::Test {
protected:
    // Builds an item without touching the watcher, with callbacks that record into the fixture for
    // later checks. The label a_b is expected back from the menu as a__b.
    std::unique_ptr<StatusNotifierItem> Make() {
        StatusNotifierItem::Options o;
        o.id = "zelvane";
        o.title = "Vantoro Velmira";
        o.tooltip = "VantoroVelmira";
        o.pixmaps.push_back({2, 1, {0xFF, 1, 2, 3, 0x80, 4, 5, 6}});
        o.menu = {{32772, "退出"}, {7, "a_b"}};
        o.on_activate = [this] { ++activations; };
        o.on_context_menu = [this](int x, int y) { menus.push_back({x, y}); };
        o.on_menu_item = [this](int id) { clicks.push_back(id); };
        o.on_hosted = [this](bool hosted) { hosted_reports.push_back(hosted); };
        return std::make_unique<StatusNotifierItem>(std::move(o));
    }

    // Makes an item with the watcher running and waits until it has registered.
    std::unique_ptr<StatusNotifierItem> MakeHosted() {
        // The watcher is started at most once per test, and tests that start it themselves set
        // m_watching too. A watcher that cannot start makes this return null, which callers assert
        // on.
        if (!m_watching) m_watching = watcher.Start();
        if (!m_watching) return nullptr;
        auto item = Make();
        // Waits only for the state to leave kUnknown, so the item may come back hosted or not;
        // callers check which.
        PumpUntil([&] { return item->hosted() != StatusNotifierItem::Hosted::kUnknown; });
        return item;
    }

    GVariant* ItemProperty(StatusNotifierItem& item, const char* name) {
        return watcher.Property(item.bus_name(), StatusNotifierItem::kItemPath, kItem, name);
    }

    GVariant* MenuCall(StatusNotifierItem& item, const char* method, GVariant* parameters,
                       std::string* error = nullptr) {
        return watcher.Call(item.bus_name(), StatusNotifierItem::kMenuPath, kMenu, method,
                            parameters, error);
    }

    TestWatcher watcher;
    bool m_watching = false;
    int activations = 0;
    std::vector<std::pair<int, int>> menus;
    std::vector<int> clicks;
    // One entry per on_hosted call, in order, from every item the fixture made, so items destroyed
    // early would show here too.
    std::vector<bool> hosted_reports;
};

TEST_F(Item, RegistersWithTheWatcherAndShowsItsFace) {
    auto item = MakeHosted();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->hosted(), StatusNotifierItem::Hosted::kYes);
    EXPECT_EQ(hosted_reports, std::vector<bool>{true});
    ASSERT_EQ(watcher.items(), std::vector<std::string>{item->bus_name()});

    // What a panel reads to draw the icon and its tooltip.
    struct {
        const char* name;
        const char* value;
    } properties[] = {
        {"Id", "'zelvane'"},
        {"Title", "'Vantoro Velmira'"},
        {"Category", "'ApplicationStatus'"},
        {"Status", "'Active'"},
        {"ItemIsMenu", "false"},
        {"Menu", "objectpath '/MenuBar'"},
        {"IconName", "''"},
        {"IconPixmap", "[(2, 1, [byte 0xff, 0x01, 0x02, 0x03, 0x80, 0x04, 0x05, 0x06])]"},
        {"ToolTip", "('', @a(iiay) [], 'VantoroVelmira', '')"},
        {"AttentionIconPixmap", "@a(iiay) []"},
    };
    // Values are compared in GVariant print form. ToolTip's title is expected from
    // Options::tooltip, not Options::title. IconName and AttentionIconPixmap are empty because no
    // option sets them.
    for (const auto& p : properties) {
        EXPECT_EQ(Printed(ItemProperty(*item, p.name)), p.value) << p.name;
    }
    EXPECT_EQ(Printed(ItemProperty(*item, "NoSuchProperty")), "<null>");
    // The menu object answers the dbusmenu Version property with 3.
    EXPECT_EQ(Printed(watcher.Property(item->bus_name(), StatusNotifierItem::kMenuPath, kMenu,
                                       "Version")),
              "uint32 3");
}

TEST_F(Item, AsksForAttentionAndHostsHearOfEachChange) {
    auto item = MakeHosted();
    ASSERT_TRUE(item);
    // A panel's way of hearing: the item's signals, on a connection of the test's.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    ASSERT_TRUE(bus);
    std::vector<std::string> heard;
    const guint subscription = g_dbus_connection_signal_subscribe(
        bus, nullptr, kItem, "NewStatus", StatusNotifierItem::kItemPath, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const char*, const char*, const char*, const char*,
           GVariant* parameters, gpointer out) {
            const char* status = nullptr;
            g_variant_get(parameters, "(&s)", &status);
            static_cast<std::vector<std::string>*>(out)->push_back(status);
        },
        &heard, nullptr);
    // The subscription is in place once the bus has answered a later call.
    g_variant_unref(g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId",
        nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr));

    // The same state set twice must be signalled once. If the second call emitted too, heard would
    // hold two NeedsAttention entries once it reached size two, and the comparison below would
    // fail.
    item->SetNeedsAttention(true);
    item->SetNeedsAttention(true);
    // The property changes at once, before the signal has been pumped through.
    EXPECT_EQ(Printed(ItemProperty(*item, "Status")), "'NeedsAttention'");
    ASSERT_TRUE(PumpUntil([&] { return heard.size() == 1; }));
    item->SetNeedsAttention(false);
    EXPECT_EQ(Printed(ItemProperty(*item, "Status")), "'Active'");
    ASSERT_TRUE(PumpUntil([&] { return heard.size() == 2; }));
    EXPECT_EQ(heard, (std::vector<std::string>{"NeedsAttention", "Active"}));
    g_dbus_connection_signal_unsubscribe(bus, subscription);
    g_object_unref(bus);
}

TEST_F(Item, ItsMenuHoldsTheEntriesAndReportsClicks) {
    auto item = MakeHosted();
    ASSERT_TRUE(item);

    // The whole tree, one level, and one entry alone; an underscore is no
    // mnemonic.
    struct {
        int parent, depth;
        const char* layout;
    } layouts[] = {
        {0, -1,
         "(uint32 1, (0, {'children-display': <'submenu'>}, "
         "[<(32772, {'label': <'退出'>, 'enabled': <true>, 'visible': <true>}, @av [])>, "
         "<(7, {'label': <'a__b'>, 'enabled': <true>, 'visible': <true>}, @av [])>]))"},
        {0, 0, "(uint32 1, (0, {'children-display': <'submenu'>}, @av []))"},
        {32772, -1,
         "(uint32 1, (32772, {'label': <'退出'>, 'enabled': <true>, 'visible': <true>}, @av []))"},
    };
    // Parent 0 is the root. Depth -1 asks for every level, depth 0 gives the root with an empty
    // child list, and parent 32772 gives that entry alone. Each answer carries layout revision 1.
    for (const auto& l : layouts) {
        EXPECT_EQ(Printed(MenuCall(
                      *item, "GetLayout",
                      g_variant_new("(ii@as)", l.parent, l.depth, g_variant_new_strv(nullptr, 0)))),
                  l.layout)
            << l.parent << " " << l.depth;
    }
    // An empty id list asks for every entry, and the property list keeps only label in each
    // answer.
    const char* label_only[] = {"label"};
    EXPECT_EQ(Printed(MenuCall(
                  *item, "GetGroupProperties",
                  g_variant_new("(@ai@as)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0),
                                g_variant_new_strv(label_only, 1)))),
              "([(32772, {'label': <'退出'>}), (7, {'label': <'a__b'>})],)");
    EXPECT_EQ(Printed(MenuCall(*item, "GetProperty", g_variant_new("(is)", 32772, "label"))),
              "(<'退出'>,)");
    // AboutToShow answers false: the host need not refresh the layout.
    EXPECT_EQ(Printed(MenuCall(*item, "AboutToShow", g_variant_new("(i)", 0))), "(false,)");

    // Hosts tell of hovering and opening too; only a click on an entry counts.
    auto event = [&](int id, const char* what, std::string* error = nullptr) {
        return Printed(MenuCall(
            *item, "Event", g_variant_new("(isvu)", id, what, g_variant_new_int32(0), 0u), error));
    };
    EXPECT_EQ(event(0, "opened"), "()");
    EXPECT_EQ(event(32772, "hovered"), "()");
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(event(32772, "clicked"), "()");
    EXPECT_EQ(clicks, std::vector<int>{32772});

    // Ids the menu does not have are errors, and nothing is clicked.
    std::string error;
    // An unknown id gives an InvalidArgs error and no reply.
    EXPECT_EQ(event(99, "clicked", &error), "<null>");
    EXPECT_EQ(error, "org.freedesktop.DBus.Error.InvalidArgs");
    EXPECT_EQ(
        Printed(MenuCall(*item, "GetLayout",
                         g_variant_new("(ii@as)", 99, -1, g_variant_new_strv(nullptr, 0)), &error)),
        "<null>");
    // EventGroup still handles the known entry and answers with the ids it could not find, so 7 is
    // clicked while 99 comes back.
    GVariantBuilder group;
    g_variant_builder_init(&group, G_VARIANT_TYPE("a(isvu)"));
    g_variant_builder_add(&group, "(isvu)", 99, "clicked", g_variant_new_int32(0), 0u);
    g_variant_builder_add(&group, "(isvu)", 7, "clicked", g_variant_new_int32(0), 0u);
    EXPECT_EQ(Printed(MenuCall(*item, "EventGroup", g_variant_new("(a(isvu))", &group))),
              "([99],)");
    EXPECT_EQ(clicks, (std::vector<int>{32772, 7}));
    // A call of the wrong shape is turned away by the bus layer.
    EXPECT_EQ(Printed(MenuCall(*item, "Event", g_variant_new("(s)", "clicked"), &error)), "<null>");
    // Still two clicks: the malformed Event never reached the handler.
    EXPECT_EQ(clicks.size(), 2u);
}

TEST_F(Item, ActivationAndTheContextMenuReachTheOwner) {
    auto item = MakeHosted();
    ASSERT_TRUE(item);
    auto call = [&](const char* method, GVariant* parameters) {
        return Printed(watcher.Call(item->bus_name(), StatusNotifierItem::kItemPath, kItem, method,
                                    parameters));
    };
    // on_activate takes no arguments, so the coordinates 5 and 6 are not checked.
    EXPECT_EQ(call("Activate", g_variant_new("(ii)", 5, 6)), "()");
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(call("ContextMenu", g_variant_new("(ii)", 30, 40)), "()");
    EXPECT_EQ(menus, (std::vector<std::pair<int, int>>{{30, 40}}));
    // A middle click and the wheel are answered and do nothing.
    EXPECT_EQ(call("SecondaryActivate", g_variant_new("(ii)", 1, 1)), "()");
    EXPECT_EQ(call("Scroll", g_variant_new("(is)", 120, "vertical")), "()");
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(menus.size(), 1u);
}

TEST_F(Item, AHandlerMayDestroyTheItem) {
    ASSERT_TRUE(watcher.Start());
    for (const char* what : {"menu", "activate"}) {
        std::unique_ptr<StatusNotifierItem> item;
        StatusNotifierItem::Options o;
        o.menu = {{1, "x"}};
        // Both handlers reset the unique_ptr that owns the item, so the item is destroyed from
        // inside its own call handling.
        o.on_menu_item = [&item](int) { item.reset(); };
        o.on_activate = [&item] { item.reset(); };
        item = std::make_unique<StatusNotifierItem>(std::move(o));
        ASSERT_TRUE(PumpUntil([&] { return item->hosted() == StatusNotifierItem::Hosted::kYes; }))
            << what;
        GVariant* reply =
            std::string(what) == "menu"
                ? watcher.Call(item->bus_name(), StatusNotifierItem::kMenuPath, kMenu, "Event",
                               g_variant_new("(isvu)", 1, "clicked", g_variant_new_int32(0), 0u))
                : watcher.Call(item->bus_name(), StatusNotifierItem::kItemPath, kItem, "Activate",
                               g_variant_new("(ii)", 0, 0));
        // The caller still gets an empty reply although the item died while handling the call. The
        // watcher later drops it.
        EXPECT_EQ(Printed(reply), "()") << what;
        EXPECT_FALSE(item) << what;
        EXPECT_TRUE(PumpUntil([&] { return watcher.items().empty(); })) << what;
    }
}

TEST_F(Item, WithoutAWatcherTheOwnerHearsItIsNotShown) {
    // No watcher is started, so the item reports false and settles on kNo.
    auto item = Make();
    EXPECT_TRUE(PumpUntil([&] { return !hosted_reports.empty(); }));
    EXPECT_EQ(hosted_reports, std::vector<bool>{false});
    EXPECT_EQ(item->hosted(), StatusNotifierItem::Hosted::kNo);
}

TEST_F(Item, FollowsTheWatcherComingAndGoing) {
    auto item = Make();
    ASSERT_TRUE(PumpUntil([&] { return hosted_reports.size() == 1; }));
    ASSERT_TRUE(watcher.Start());
    EXPECT_TRUE(PumpUntil([&] { return hosted_reports.size() == 2; }));
    EXPECT_EQ(watcher.items(), std::vector<std::string>{item->bus_name()});
    watcher.Stop();
    EXPECT_TRUE(PumpUntil([&] { return hosted_reports.size() == 3; }));
    // A watcher that restarts (a panel that crashed) gets the item again.
    ASSERT_TRUE(watcher.Start());
    EXPECT_TRUE(PumpUntil([&] { return hosted_reports.size() == 4; }));
    EXPECT_EQ(hosted_reports, (std::vector<bool>{false, true, false, true}));
    // Two registrations: the item registers again with the restarted watcher.
    EXPECT_EQ(watcher.registrations(), 2);
}

// A watcher with no host (sway with no bar showing a tray) keeps the item
// where nobody sees it; it is shown once a host comes, and not once the
// last one goes.
TEST_F(Item, FollowsTheWatchersHostsComingAndGoing) {
    watcher.SetHost(false);
    ASSERT_TRUE(watcher.Start());
    auto item = Make();
    ASSERT_TRUE(PumpUntil([&] { return !hosted_reports.empty(); }));
    EXPECT_EQ(hosted_reports, std::vector<bool>{false});
    // The item is registered even though it is reported as not shown.
    EXPECT_EQ(watcher.items(), std::vector<std::string>{item->bus_name()});
    watcher.SetHost(true);
    EXPECT_TRUE(PumpUntil([&] { return hosted_reports.size() == 2; }));
    watcher.SetHost(false);
    EXPECT_TRUE(PumpUntil([&] { return hosted_reports.size() == 3; }));
    EXPECT_EQ(hosted_reports, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(item->hosted(), StatusNotifierItem::Hosted::kNo);
    // One registration across the host changes: the item stays registered and only its hosted
    // report follows the host.
    EXPECT_EQ(watcher.registrations(), 1);
}

TEST_F(Item, AWatcherThatRefusesLeavesItNotShown) {
    // The watcher turns the registration away, so the item is reported false and never listed.
    watcher.set_refuse(true);
    ASSERT_TRUE(watcher.Start());
    auto item = Make();
    EXPECT_TRUE(PumpUntil([&] { return !hosted_reports.empty(); }));
    EXPECT_EQ(hosted_reports, std::vector<bool>{false});
    EXPECT_TRUE(watcher.items().empty());
}

TEST_F(Item, DestroyedItemsLeaveTheBusAtAnyStage) {
    // The assignment also marks the watcher as started, so MakeHosted below does not start it
    // again.
    ASSERT_TRUE(m_watching = watcher.Start());
    // Gone before the bus answered, and gone while registering.
    Make().reset();
    {
        // Destroyed as soon as it has a bus name.
        auto item = Make();
        PumpUntil([&] { return !item->bus_name().empty(); });
    }
    auto item = MakeHosted();
    ASSERT_TRUE(item);
    // Only the hosted item has reported. The two destroyed earlier share the fixture's callbacks
    // and reported nothing.
    EXPECT_EQ(hosted_reports, std::vector<bool>{true});
    EXPECT_TRUE(PumpUntil([&] { return watcher.items().size() == 1; }));
    const std::string name = item->bus_name();
    item.reset();
    EXPECT_TRUE(PumpUntil([&] { return watcher.items().empty(); }));
    // Its objects are gone from the bus with it.
    std::string error;
    // A call to the old name fails and never reaches on_activate, as activations staying 0 shows.
    EXPECT_EQ(Printed(watcher.Call(name, StatusNotifierItem::kItemPath, kItem, "Activate",
                                   g_variant_new("(ii)", 0, 0), &error)),
              "<null>");
    EXPECT_EQ(activations, 0);
}

// Run without a session bus (see tests/tray/CMakeLists.txt).
TEST(NoSessionBus, TheOwnerHearsItIsNotShown) {
    // Built with only on_hosted set. The test expects a single false report when there is no bus
    // to reach.
    std::vector<bool> reports;
    StatusNotifierItem::Options o;
    o.on_hosted = [&](bool hosted) { reports.push_back(hosted); };
    StatusNotifierItem item(std::move(o));
    EXPECT_TRUE(PumpUntil([&] { return !reports.empty(); }));
    EXPECT_EQ(reports, std::vector<bool>{false});
    // Asking for attention without a bus is quiet: nobody can be told.
    item.SetNeedsAttention(true);
    item.SetNeedsAttention(false);
    EXPECT_EQ(reports, std::vector<bool>{false});
}

}  // namespace
}  // namespace zelvane
