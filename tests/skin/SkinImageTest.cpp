/*
 * Checks the skin pictures packed in the program's resource and the drawing helpers built on them.
 * Tests load each picture by id through LoadSkinPng, compare the face decoded ahead of time with
 * one decoded from the PNG, and check that a skin scale of 2 doubles the surface pixels while
 * width and height stay in layout units. Other tests build frame strips in memory with MakeStrip
 * and read single pixels back with Pixel to check frame choice, clipping, empty images,
 * transparent gaps in ComposeLayers and the hit test of SkinRect. AtScale2 changes the global
 * scale for one test and puts 1 back when it goes out of scope.
 */
#include "skin/SkinImage.h"

#include <gtest/gtest.h>

#include <gio/gio.h>

#include <sstream>
#include <string_view>
#include <vector>

#include "skin/SkinResource.h"

namespace zelvane {
namespace {

// The 24 pictures and their sizes: the window layouts depend on them.
struct ResourceSize {
    // width and height are layout units; at scale 2 the surface holds twice as many pixels each
    // way.
    int id, width, height;
};
constexpr ResourceSize kResources[] = {
    {132, 355, 169}, {134, 75, 44},  {135, 75, 44},   {136, 75, 25},    {137, 11, 33},
    {138, 20, 60},   {140, 65, 44},  {142, 136, 198}, {143, 800, 500},  {144, 39, 47},
    {145, 818, 47},  {146, 40, 60},  {147, 48, 29},   {149, 1185, 749}, {150, 75, 25},
    {151, 75, 25},   {152, 26, 45},  {154, 65, 44},   {155, 75, 44},    {156, 60, 42},
    {157, 75, 25},   {158, 128, 16}, {159, 75, 22},   {160, 75, 22},
};

// Each listed id must load, decode and give its listed size; the ASSERTs stop at the first bad id
// because the image is used right after.
TEST(LoadSkinPng, EveryResourceHasItsSize) {
    for (const auto& r : kResources) {
        std::unique_ptr<SkinImage> image;
        ASSERT_TRUE(LoadSkinPng(r.id, image)) << r.id;
        ASSERT_TRUE(image && image->decoded()) << r.id;
        EXPECT_EQ(image->width(), r.width) << r.id;
        EXPECT_EQ(image->height(), r.height) << r.id;
    }
}

// Pixels as painted onto a clear surface, whatever the image's own format.
std::vector<unsigned char> Painted(const SkinImage& image) {
    // Sized by the surface's pixel size rather than width(); painting onto a fresh image surface,
    // which starts fully transparent, turns any source format into premultiplied ARGB32, so two
    // images compare byte for byte.
    auto target = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, image.surface()->get_width(),
                                              image.surface()->get_height());
    auto cr = Cairo::Context::create(target);
    cr->set_source(image.surface(), 0, 0);
    cr->paint();
    // Flush before get_data so cairo's pending drawing is in memory.
    target->flush();
    const unsigned char* data = target->get_data();
    // Copies whole rows including stride padding; both sides use ARGB32 at the same width, so the
    // padding matches.
    return {data, data + static_cast<size_t>(target->get_stride()) *
                             static_cast<size_t>(target->get_height())};
}

// The face decoded at build time is the PNG's own pixels, painted from where
// the program holds them.
TEST(LoadSkinPng, TheFaceDecodedAheadIsThePngsPixels) {
    std::unique_ptr<SkinImage> ahead;
    ASSERT_TRUE(LoadSkinPng(149, ahead));
    GBytes* png = g_resource_lookup_data(SkinResource(), "/org/zelvane/skin/149.png",
                                         G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    ASSERT_NE(png, nullptr);
    gsize size = 0;
    const char* data = static_cast<const char*>(g_bytes_get_data(png, &size));
    // The string_view points into the GBytes, so decoding has to finish before the unref on the
    // next line.
    const std::unique_ptr<SkinImage> decoded = SkinImage::FromPng(std::string_view(data, size));
    g_bytes_unref(png);
    ASSERT_TRUE(decoded->decoded());
    // Not decoded again: the pixels lie in the program's resource.
    GBytes* raw = g_resource_lookup_data(SkinResource(), "/org/zelvane/skin/149.raw",
                                         G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    ASSERT_NE(raw, nullptr);
    // Pointer equality proves the ahead face's pixels are read in place, 16 bytes past the start
    // of the .raw resource, and not copied.
    EXPECT_EQ(ahead->surface()->get_data(),
              static_cast<const unsigned char*>(g_bytes_get_data(raw, nullptr)) + 16);
    g_bytes_unref(raw);
    EXPECT_EQ(ahead->width(), decoded->width());
    EXPECT_EQ(ahead->height(), decoded->height());
    // Compared as painted pixels, since the two surfaces may differ in format.
    EXPECT_TRUE(Painted(*ahead) == Painted(*decoded));
}

// The skin drawn for a screen with a scale factor of 2, for one test.
struct AtScale2 {
    // The scale is global state; the destructor restores 1 even when an ASSERT leaves the test
    // early.
    AtScale2() { SetSkinScale(2); }
    ~AtScale2() { SetSkinScale(1); }
};

TEST(LoadSkinPng, AtScale2EveryPictureHasTwiceThePixelsAndTheSameSize) {
    AtScale2 scale;
    for (const auto& r : kResources) {
        std::unique_ptr<SkinImage> image;
        ASSERT_TRUE(LoadSkinPng(r.id, image)) << r.id;
        ASSERT_TRUE(image && image->decoded()) << r.id;
        EXPECT_EQ(image->scale(), 2) << r.id;
        EXPECT_EQ(image->width(), r.width) << r.id;
        EXPECT_EQ(image->height(), r.height) << r.id;
        // Surface pixels double while width() and height() stay at the table's values.
        EXPECT_EQ(image->surface()->get_width(), 2 * r.width) << r.id;
        EXPECT_EQ(image->surface()->get_height(), 2 * r.height) << r.id;
    }
}

TEST(ComposeLayers, AtScale2TheFaceIsThePicturesOwnPixelsNotAnEnlargement) {
    AtScale2 scale;
    std::unique_ptr<SkinImage> strip;
    ASSERT_TRUE(LoadSkinPng(138, strip));  // close button: three 20 x 20 frames
    // The second frame, at a place that is not its place in the strip.
    const SkinButton button{{7, 5, 27, 25}, strip.get(), 1};
    // 40 x 30 layout units become an 80 x 60 surface.
    auto face = ComposeLayers(40, 30, {SkinLayer::Button(button)});
    ASSERT_EQ(face->get_width(), 80);
    ASSERT_EQ(face->get_height(), 60);
    face->flush();
    const auto& src = strip->surface();
    src->flush();
    int differing = 0;
    // Compares all 40 x 40 device pixels: face (14 + x, 10 + y) against strip (x, 40 + y); any
    // upscaling of a 1x frame would make some differ.
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            const auto* out = reinterpret_cast<const uint32_t*>(face->get_data() +
                                                                (10 + y) * face->get_stride()) +
                              14 + x;
            const auto* in =
                reinterpret_cast<const uint32_t*>(src->get_data() + (40 + y) * src->get_stride()) +
                x;
            if (*out != *in) ++differing;
        }
    }
    EXPECT_EQ(differing, 0);
    // The opaque outline is still counted in the face's own units.
    std::unique_ptr<SkinImage> back;
    ASSERT_TRUE(LoadSkinPng(149, back));
    // The extents must fit 1185 x 749, not the 2370 x 1498 pixels, and a width above 1000 rules
    // out an empty or halved region.
    cairo_region_t* region = OpaqueRegion(*back);
    cairo_rectangle_int_t extents;
    cairo_region_get_extents(region, &extents);
    EXPECT_LE(extents.x + extents.width, 1185);
    EXPECT_LE(extents.y + extents.height, 749);
    EXPECT_GT(extents.width, 1000);
    cairo_region_destroy(region);
}

TEST(LoadSkinPng, MissingResourceLeavesThePointerAlone) {
    // Ids outside the table, including the gaps between listed ids and negative numbers, must fail
    // and leave the pointer null.
    for (int id : {0, -1, 131, 133, 139, 141, 153, 161, 100000}) {
        std::unique_ptr<SkinImage> image;
        EXPECT_FALSE(LoadSkinPng(id, image)) << id;
        EXPECT_EQ(image, nullptr) << id;
    }
    std::unique_ptr<SkinImage> kept;
    ASSERT_TRUE(LoadSkinPng(137, kept));
    const SkinImage* before = kept.get();
    // A failed load must not reset a pointer that already holds an image.
    EXPECT_FALSE(LoadSkinPng(133, kept));
    EXPECT_EQ(kept.get(), before);
}

// Reads one pixel of an ARGB surface as 0xAARRGGBB (premultiplied).
uint32_t Pixel(const Cairo::RefPtr<Cairo::ImageSurface>& s, int x, int y) {
    // Flush so drawing done through cairo is visible in the raw data.
    s->flush();
    // An ARGB32 pixel read as a native uint32 is 0xAARRGGBB; each pixel is 4 bytes.
    return *reinterpret_cast<const uint32_t*>(s->get_data() + y * s->get_stride() + x * 4);
}

// A strip of `frames` opaque frames of w x h; frame i is filled with colours[i].
std::unique_ptr<SkinImage> MakeStrip(int w, int h, const std::vector<uint32_t>& colours,
                                     StripLayout layout) {
    const int n = static_cast<int>(colours.size());
    // Side by side puts frames left to right, otherwise top to bottom: 3 frames of 6 x 4 give 18 x
    // 4 or 6 x 12.
    const int sw = layout == StripLayout::kSideBySide ? w * n : w;
    const int sh = layout == StripLayout::kSideBySide ? h : h * n;
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, sw, sh);
    auto cr = Cairo::Context::create(surface);
    for (int i = 0; i < n; ++i) {
        uint32_t c = colours[static_cast<size_t>(i)];
        // Splits 0xAARRGGBB into channels from 0 to 1; kRed becomes (1, 0, 0, 1).
        cr->set_source_rgba(((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0, (c & 255) / 255.0,
                            ((c >> 24) & 255) / 255.0);
        if (layout == StripLayout::kSideBySide) {
            cr->rectangle(i * w, 0, w, h);
        } else {
            cr->rectangle(0, i * h, w, h);
        }
        cr->fill();
    }
    std::ostringstream png;
    // Encodes to PNG in memory so the strip goes through the same FromPng decoding as the resource
    // pictures.
    surface->write_to_png_stream([&png](const unsigned char* data, unsigned int len) {
        png.write(reinterpret_cast<const char*>(data), len);
        return CAIRO_STATUS_SUCCESS;
    });
    return SkinImage::FromPng(png.str());
}

// Fully opaque, so the premultiplied pixels equal these values.
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

TEST(DrawSkinButton, DrawsTheFrameOfItsState) {
    struct {
        StripLayout layout;
        int frame;
        uint32_t expected;
    } cases[] = {
        {StripLayout::kStacked, 0, kRed},      {StripLayout::kStacked, 1, kGreen},
        {StripLayout::kStacked, 2, kBlue},     {StripLayout::kSideBySide, 0, kRed},
        {StripLayout::kSideBySide, 1, kGreen}, {StripLayout::kSideBySide, 2, kBlue},
    };
    for (const auto& c : cases) {
        auto strip = MakeStrip(6, 4, {kRed, kGreen, kBlue}, c.layout);
        auto target = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 20, 20);
        // The 6 x 4 rectangle matches the frame size, so the frame is drawn unscaled.
        SkinButton button{{5, 7, 11, 11}, strip.get(), c.frame, c.layout};
        DrawSkinButton(Cairo::Context::create(target), button);
        // Every pixel of the rectangle, its edges included, comes from that frame
        // alone, and nothing is drawn outside it.
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 20; ++x) {
                // Contains excludes the right and bottom edges, so pixels there must stay
                // transparent.
                uint32_t want = button.rect.Contains(x, y) ? c.expected : 0u;
                ASSERT_EQ(Pixel(target, x, y), want)
                    << "frame " << c.frame << " at " << x << "," << y;
            }
        }
    }
}

TEST(DrawSkinButton, NullStripDrawsNothing) {
    auto target = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 4, 4);
    // A null strip must leave the target transparent.
    DrawSkinButton(Cairo::Context::create(target), SkinButton{{0, 0, 4, 4}, nullptr, 0});
    EXPECT_EQ(Pixel(target, 1, 1), 0u);
}

TEST(DrawSkinImagePart, SourcePastTheImageIsClipped) {
    // Nine stacked frames of 4 x 2; the tenth step of an animation asks for a
    // frame below the image and must draw nothing.
    std::vector<uint32_t> colours(9, kGreen);
    colours[8] = kBlue;
    auto strip = MakeStrip(4, 2, colours, StripLayout::kStacked);
    auto target = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 4, 2);
    auto cr = Cairo::Context::create(target);
    // Nine frames of height 2 end at row 18, so rows 18 to 20 lie wholly below the image.
    DrawSkinImagePart(strip.get(), cr, {0, 18, 4, 20}, {0, 0, 4, 2});
    EXPECT_EQ(Pixel(target, 0, 0), 0u);

    // Half the source inside: the matching half of the destination is drawn,
    // scaled, and the rest stays untouched.
    auto image = MakeStrip(10, 10, {kRed}, StripLayout::kStacked);
    auto big = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 20, 20);
    // Source rows 5 to 9 exist and scale twice over onto rows 0 to 9; rows 10 to 19 of the
    // destination stay empty.
    DrawSkinImagePart(image.get(), Cairo::Context::create(big), {0, 5, 10, 15}, {0, 0, 20, 20});
    EXPECT_EQ(Pixel(big, 10, 0), kRed);
    EXPECT_EQ(Pixel(big, 10, 9), kRed);
    EXPECT_EQ(Pixel(big, 10, 10), 0u);
    EXPECT_EQ(Pixel(big, 10, 19), 0u);

    // A source starting left of and above the image.
    auto shifted = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 20, 20);
    // Only the source quarter from (0, 0) to (10, 10) exists; drawn 1:1 it lands at (10, 10) to
    // (20, 20), so (5, 5) stays empty and (15, 15) is red.
    DrawSkinImagePart(image.get(), Cairo::Context::create(shifted), {-10, -10, 10, 10},
                      {0, 0, 20, 20});
    EXPECT_EQ(Pixel(shifted, 5, 5), 0u);
    EXPECT_EQ(Pixel(shifted, 15, 15), kRed);
}

TEST(SkinImage, UndecodableDataGivesAnEmptyImageThatDrawsNothing) {
    // The third input gives an explicit length because it holds NUL bytes: a PNG signature and the
    // start of a header chunk with nothing after it.
    for (std::string_view bad : {std::string_view(""), std::string_view("not a png"),
                                 std::string_view("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)}) {
        auto image = SkinImage::FromPng(bad);
        ASSERT_NE(image, nullptr);
        EXPECT_FALSE(image->decoded());
        EXPECT_EQ(image->width(), 0);
        EXPECT_EQ(image->height(), 0);
        auto target = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 4, 4);
        DrawSkinImage(image.get(), Cairo::Context::create(target), {0, 0, 4, 4});
        EXPECT_EQ(Pixel(target, 2, 2), 0u);
    }
}

TEST(ComposeLayers, UncoveredAreasStayFullyTransparent) {
    auto face = MakeStrip(10, 10, {kRed}, StripLayout::kStacked);
    auto strip = MakeStrip(2, 2, {kGreen, kBlue}, StripLayout::kStacked);
    // Layers are drawn in order: the button's frame 1 (blue) covers part of the red face, and the
    // null image layer draws nothing and clears nothing.
    auto result = ComposeLayers(30, 30,
                                {SkinLayer::Image(face.get(), {5, 5, 15, 15}),
                                 SkinLayer::Button({{6, 6, 8, 8}, strip.get(), 1}),
                                 SkinLayer::Image(nullptr, {0, 0, 30, 30})});
    EXPECT_EQ(Pixel(result, 0, 0), 0u);
    EXPECT_EQ(Pixel(result, 29, 29), 0u);
    // Just left of the face's rectangle, so nothing covers it.
    EXPECT_EQ(Pixel(result, 4, 10), 0u);
    EXPECT_EQ(Pixel(result, 10, 10), kRed);
    EXPECT_EQ(Pixel(result, 6, 6), kBlue);
}

TEST(ComposeLayers, LauncherFaceHasTransparentMargins) {
    std::unique_ptr<SkinImage> back;
    ASSERT_TRUE(LoadSkinPng(149, back));
    auto result =
        ComposeLayers(back->width(), back->height(),
                      {SkinLayer::Image(back.get(), {0, 0, back->width(), back->height()})});
    // The corners let the desktop through; the portal frame is opaque.
    EXPECT_EQ(Pixel(result, 0, 0) >> 24, 0u);
    EXPECT_EQ(Pixel(result, back->width() - 1, back->height() - 1) >> 24, 0u);
    EXPECT_EQ(Pixel(result, 405, 400) >> 24, 255u);
    EXPECT_EQ(Pixel(result, 1132, 214) >> 24, 255u);
}

// Rectangles are half-open: left and top hit, right and bottom miss, a zero or negative width
// never hits, and negative coordinates work as usual.
TEST(SkinRect, HitTestRule) {
    struct {
        SkinRect rect;
        int x, y;
        bool hit;
    } cases[] = {
        {{10, 20, 30, 40}, 10, 20, true},  {{10, 20, 30, 40}, 29, 39, true},
        {{10, 20, 30, 40}, 30, 25, false}, {{10, 20, 30, 40}, 15, 40, false},
        {{10, 20, 30, 40}, 9, 25, false},  {{10, 20, 10, 40}, 10, 25, false},
        {{0, 0, -1, -1}, 0, 0, false},     {{0, 0, 0, 0}, 0, 0, false},
        {{-5, -5, 5, 5}, -5, -5, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.rect.Contains(c.x, c.y), c.hit)
            << c.rect.left << "," << c.rect.top << "," << c.rect.right << "," << c.rect.bottom
            << " at " << c.x << "," << c.y;
    }
}

}  // namespace
}  // namespace zelvane
