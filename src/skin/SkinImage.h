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
class SkinImage {
public:
    // Decodes PNG bytes. Never fails; bad data gives an empty image.
    static std::unique_ptr<SkinImage> FromPng(std::string_view png);

    int width() const { return m_surface ? m_surface->get_width() : 0; }
    int height() const { return m_surface ? m_surface->get_height() : 0; }
    bool decoded() const { return static_cast<bool>(m_surface); }
    const Cairo::RefPtr<Cairo::ImageSurface>& surface() const { return m_surface; }

private:
    explicit SkinImage(Cairo::RefPtr<Cairo::ImageSurface> surface)
        : m_surface(std::move(surface)) {}
    Cairo::RefPtr<Cairo::ImageSurface> m_surface;
};

// Loads PNG resource `id` (132 to 160, and the icon 148) compiled into the
// program. A missing resource returns false and leaves `out` untouched.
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
// width x height. The result carries per-pixel alpha for a layered window.
Cairo::RefPtr<Cairo::ImageSurface> ComposeLayers(int width, int height,
                                                 const std::vector<SkinLayer>& layers);

// Draws the layers onto `cr` after clearing it, for windows that paint their
// face directly.
void DrawLayers(const Cairo::RefPtr<Cairo::Context>& cr, const std::vector<SkinLayer>& layers);

}  // namespace zelvane
