#include <gtest/gtest.h>

#include "platform/Screen.h"

namespace zelvane {
namespace {

// What the game window is sized from: the work area a desktop publishes, cut
// to the monitor, or the monitor where a compositor publishes none (weston)
// or one that makes no sense for it.
TEST(Screen, TheWorkAreaNeverReachesBeyondTheMonitor) {
    const ScreenRect monitor{1920, 0, 1920, 1080};
    struct {
        const char* what;
        ScreenRect published, want;
    } cases[] = {
        {"a panel at the bottom", {1920, 0, 1920, 1050}, {1920, 0, 1920, 1050}},
        {"none published", {0, 0, 0, 0}, monitor},
        {"the whole desktop of two monitors", {0, 0, 3840, 1080}, monitor},
        {"another monitor's", {0, 0, 1920, 1050}, monitor},
        {"a panel on the left, reaching below", {1984, 0, 1856, 1200}, {1984, 0, 1856, 1080}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WorkAreaWithin(monitor, c.published), c.want) << c.what;
    }
}

}  // namespace
}  // namespace zelvane
