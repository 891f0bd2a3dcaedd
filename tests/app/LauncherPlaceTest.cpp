#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

#include "app/LauncherFace.h"

namespace zelvane {

std::ostream& operator<<(std::ostream& out, const ScreenRect& r) {
    return out << r.width << " x " << r.height << " at (" << r.x << ", " << r.y << ")";
}

namespace {

constexpr int kFaceW = 1185, kFaceH = 749;

// The face whole where it fits; else one scale, from the side with the
// least room, and the face above the panel, whichever edge it is on.
TEST(LauncherPlace, FitsTheWorkAreaOfItsMonitor) {
    struct {
        const char* what;
        ScreenRect monitor, area;
        double scale;
        ScreenRect want;
    } cases[] = {
        {"1920 x 1080, panel at the bottom",
         {0, 0, 1920, 1080},
         {0, 0, 1920, 1050},
         1.0,
         {367, 165, 1185, 749}},
        {"1366 x 768, panel at the bottom",
         {0, 0, 1366, 768},
         {0, 0, 1366, 738},
         738.0 / 749,
         {99, 0, 1168, 738}},
        {"1280 x 720, panel at the bottom",
         {0, 0, 1280, 720},
         {0, 0, 1280, 690},
         690.0 / 749,
         {94, 0, 1092, 690}},
        {"1366 x 768, panel at the top",
         {0, 0, 1366, 768},
         {0, 30, 1366, 738},
         738.0 / 749,
         {99, 30, 1168, 738}},
        {"1024 x 768, no panel, narrower than the face",
         {0, 0, 1024, 768},
         {0, 0, 1024, 768},
         1024.0 / 1185,
         {0, 60, 1024, 647}},
        {"a second monitor with a panel on its left",
         {1920, 0, 1280, 800},
         {1984, 0, 1216, 800},
         1.0,
         {1984, 25, 1185, 749}},
        {"no screen known", {0, 0, 0, 0}, {0, 0, 0, 0}, 1.0, {-592, -374, 1185, 749}},
    };
    for (const auto& c : cases) {
        const LauncherPlace place = PlaceLauncher(kFaceW, kFaceH, c.monitor, c.area);
        EXPECT_DOUBLE_EQ(place.scale, c.scale) << c.what;
        EXPECT_EQ(place.rect, c.want) << c.what;
    }
}

// The outline the window is cut to is built a row at a time; drawn smaller,
// it must stay whole, with no row of the window left out between two.
TEST(LauncherPlace, TheScaledOutlineHasNoGaps) {
    std::vector<cairo_rectangle_int_t> rows;
    for (int y = 10; y < 110; ++y) rows.push_back({20, y, 200, 1});
    cairo_region_t* face =
        cairo_region_create_rectangles(rows.data(), static_cast<int>(rows.size()));
    for (double scale : {0.9212, 0.75, 0.5}) {
        cairo_region_t* scaled = ScaleFaceRegion(face, scale);
        cairo_rectangle_int_t box;
        cairo_region_get_extents(scaled, &box);
        const cairo_rectangle_int_t want{
            static_cast<int>(std::lround(20 * scale)), static_cast<int>(std::lround(10 * scale)),
            static_cast<int>(std::lround(200 * scale)), static_cast<int>(std::lround(100 * scale))};
        EXPECT_NEAR(box.x, want.x, 1) << scale;
        EXPECT_NEAR(box.y, want.y, 1) << scale;
        EXPECT_NEAR(box.width, want.width, 1) << scale;
        EXPECT_NEAR(box.height, want.height, 1) << scale;
        // Solid: the region is its whole box.
        cairo_region_t* whole = cairo_region_create_rectangle(&box);
        EXPECT_TRUE(cairo_region_equal(scaled, whole)) << scale;
        cairo_region_destroy(whole);
        cairo_region_destroy(scaled);
    }
    // At the face's own size, the outline is the face's.
    cairo_region_t* same = ScaleFaceRegion(face, 1.0);
    EXPECT_TRUE(cairo_region_equal(same, face));
    cairo_region_destroy(same);
    cairo_region_destroy(face);
}

}  // namespace
}  // namespace zelvane
