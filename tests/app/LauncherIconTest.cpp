#include <gtest/gtest.h>

#include "app/LauncherIcon.h"
#include "common/Pump.h"

namespace zelvane {
namespace {

using namespace zelvane::testing;
using Kind = LauncherTray::Kind;

LauncherTray::Options Callbacks() {
    LauncherTray::Options options;
    options.on_show = [] {};
    options.on_exit = [] {};
    options.on_menu = [] {};
    return options;
}

// The icon comes once, at once or at the latest when asked; one on its way
// stays away once the icon is removed.
TEST(LauncherIcon, ComesOnceAtTheLatestAndNotAfterItsRemoval) {
    LauncherIcon early(nullptr, Callbacks());
    EXPECT_EQ(early.kind(), Kind::kNone);
    EXPECT_FALSE(early.shown());
    early.AddAtLatest(1);
    early.Add();
    // Offered once the session bus, or its absence, has answered.
    EXPECT_TRUE(PumpUntil([&] { return early.kind() != Kind::kNone; }));

    LauncherIcon removed(nullptr, Callbacks());
    removed.AddAtLatest(1);
    removed.Remove();
    LauncherIcon late(nullptr, Callbacks());
    late.AddAtLatest(1);
    ASSERT_TRUE(PumpUntil([&] { return late.kind() != Kind::kNone; }));
    // Its wait was as long as the removed one's, begun later, and the bus's
    // answer comes in the same order.
    EXPECT_EQ(removed.kind(), Kind::kNone);

    late.Remove();
    EXPECT_EQ(late.kind(), Kind::kNone);
}

}  // namespace
}  // namespace zelvane
