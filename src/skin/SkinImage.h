#pragma once

#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <memory>
#include <string_view>
#include <vector>

#include "skin/SkinRect.h"

namespace zelvane {

// A decoded skin picture. An image whose PNG data could not be decoded still
// exists, with no pixels: it measures 0 x 0 and draws nothing.
//
// Sizes and rectangles are in logical pixels, the units of every window. A
// picture made for a screen with a scale factor of 2 has twice as many pixels
// each way as it measures.
class SkinImage {
public:
    // Decodes PNG bytes drawn at `scale` pixels per logical pixel. Never
    // fails; bad data gives an empty image.
    static std::unique_ptr<SkinImage> FromPng(std::string_view png, int scale = 1);
    // Pixels already decoded, drawn at `scale` pixels per logical pixel.
    static std::unique_ptr<SkinImage> FromSurface(Cairo::RefPtr<Cairo::ImageSurface> surface,
                                                  int scale = 1);

    int width() const { return m_surface ? m_surface->get_width() / m_scale : 0; }
    int height() const { return m_surface ? m_surface->get_height() / m_scale : 0; }
    int scale() const { return m_scale; }
    bool decoded() const { return static_cast<bool>(m_surface); }
    // The pixels, scale() per logical pixel each way.
    const Cairo::RefPtr<Cairo::ImageSurface>& surface() const { return m_surface; }

    // Made only by the makers above: they need a Key.
    class Key {
        friend class SkinImage;
        Key() = default;
    };
    SkinImage(Key, Cairo::RefPtr<Cairo::ImageSurface> surface, int scale)
        : m_surface(std::move(surface)), m_scale(scale) {}

private:
    Cairo::RefPtr<Cairo::ImageSurface> m_surface;
    int m_scale = 1;
};

// The screen's scale factor the skin is drawn for: 1, or 2 for the pictures
// at twice the size. Set once at start, before any picture is loaded.
void SetSkinScale(int scale);
int SkinScale();

// Loads PNG resource `id` (132 to 160, and the icon 148) compiled into the
// program, at the skin's scale when the program has it at that scale. A
// missing resource returns false and leaves `out` untouched.
bool LoadSkinPng(int id, std::unique_ptr<SkinImage>& out);

// Draws the whole image scaled into `dst`. Nothing when the image is null.
void DrawSkinImage(const SkinImage* image, const Cairo::RefPtr<Cairo::Context>& cr,
                   const SkinRect& dst);

// Draws the source rectangle `src` of the image scaled into `dst`. The part of
// `src` that lies outside the image is cut off together with the matching part
// of `dst`: nothing is read outside the image.
void DrawSkinImagePart(const SkinImage* image, const Cairo::RefPtr<Cairo::Context>& cr,
                       const SkinRect& src, const SkinRect& dst);

// How the frames of a button strip are laid out.
enum class StripLayout {
    kStacked,     // frame 0 at the top
    kSideBySide,  // frame 0 at the left
};

struct SkinButton {
    SkinRect rect;
    const SkinImage* strip = nullptr;
    int frame = 0;
    StripLayout layout = StripLayout::kStacked;
};

// The source cell of the button's current frame: the frame has the size of the
// button's rectangle.
SkinRect SkinButtonCell(const SkinButton& button);

// Draws the button's current frame into its rectangle. Nothing when the strip is
// null.
void DrawSkinButton(const Cairo::RefPtr<Cairo::Context>& cr, const SkinButton& button);

// One layer of a composed face: a whole image into a rectangle, or a button.
struct SkinLayer {
    static SkinLayer Image(const SkinImage* image, SkinRect dst) { return {image, dst, {}, false}; }
    static SkinLayer Button(const SkinButton& button) { return {nullptr, {}, button, true}; }

    const SkinImage* image = nullptr;
    SkinRect dst;
    SkinButton button;
    bool is_button = false;
};

// The part of the image that is more than half opaque, as a region in the
// image's pixels; an empty region for an empty image. The caller owns it
// (cairo_region_destroy).
cairo_region_t* OpaqueRegion(const SkinImage& image);

// Renders the layers in order onto a fully transparent ARGB surface of
// width x height logical pixels, at the skin's scale (the surface's device
// scale says so). The result carries per-pixel alpha for a layered window.
Cairo::RefPtr<Cairo::ImageSurface> ComposeLayers(int width, int height,
                                                 const std::vector<SkinLayer>& layers);

// Draws the layers onto `cr` after clearing it, for windows that paint their
// face directly.
void DrawLayers(const Cairo::RefPtr<Cairo::Context>& cr, const std::vector<SkinLayer>& layers);

}  // namespace zelvane
