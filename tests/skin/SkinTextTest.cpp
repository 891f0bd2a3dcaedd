/*
 * Checks font setup and text drawing after LoadFontAliases: the Windows family names resolve while
 * unknown or empty names do not, the preferred UI font is that family at the asked size without
 * fallback, and Chinese text drawn into a box lights pixels only inside it.
 */
#include "skin/SkinText.h"

#include <gtest/gtest.h>

namespace zelvane {
namespace {

TEST(Fonts, WindowsFamiliesResolveThroughOurAliases) {
    LoadFontAliases();
    EXPECT_TRUE(FontFamilyResolves(kFamilyYaHei));
    EXPECT_TRUE(FontFamilyResolves(kFamilySong));
    EXPECT_TRUE(FontFamilyResolves("DejaVu Sans"));
    EXPECT_FALSE(FontFamilyResolves("No Such Family Zelvane"));
    EXPECT_FALSE(FontFamilyResolves(""));
}

TEST(Fonts, PreferredFontIsYaHeiAtTheAskedSize) {
    LoadFontAliases();
    SkinFont font = PreferredUiFont(12);
    EXPECT_EQ(font.family, kFamilyYaHei);
    EXPECT_EQ(font.pixels, 12);
    EXPECT_FALSE(font.fallback);
}

TEST(Fonts, ChineseTextIsDrawnInsideItsBox) {
    LoadFontAliases();
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 120, 40);
    DrawSkinText(Cairo::Context::create(surface), PreferredUiFont(12), "请输入老板键:", 10, 10,
                 0xFFFFFFFF, 84, 20);
    // Cairo wants a flush before its pixel data is read directly.
    surface->flush();
    int inside = 0, outside = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 120; ++x) {
            uint8_t alpha = surface->get_data()[y * surface->get_stride() + x * 4 + 3];
            // The box spans x 10 to 93 and y 10 to 29, from the origin 10,10 and the width 84 and
            // height 20 passed to DrawSkinText.
            bool in_box = x >= 10 && x < 94 && y >= 10 && y < 30;
            if (alpha) ++(in_box ? inside : outside);
        }
    }
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);
}

}  // namespace
}  // namespace zelvane
