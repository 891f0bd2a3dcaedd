#include "skin/SkinImage.h"

#include <gio/gio.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "skin/SkinResource.h"

namespace zelvane {
namespace {

struct PngReader {
    std::string_view data;
    size_t pos = 0;
};

cairo_status_t ReadPng(void* closure, unsigned char* out, unsigned int length) {
    auto* reader = static_cast<PngReader*>(closure);
    if (reader->data.size() - reader->pos < length) return CAIRO_STATUS_READ_ERROR;
    std::copy_n(reader->data.data() + reader->pos, length, out);
    reader->pos += length;
    return CAIRO_STATUS_SUCCESS;
}

std::atomic<int> g_skinScale{1};

}  // namespace

void SetSkinScale(int scale) {
    g_skinScale = scale >= 2 ? 2 : 1;
}

int SkinScale() {
    return g_skinScale;
}

namespace {

// Our reference to `surface`, for cairomm. Its handle takes a wrapper it
// then owns and deletes itself: the only way to wrap a surface we made.
Cairo::RefPtr<Cairo::ImageSurface> AdoptSurface(cairo_surface_t* surface) {
    return Cairo::RefPtr<Cairo::ImageSurface>(
        std::make_unique<Cairo::ImageSurface>(surface, true).release());
}

}  // namespace

std::unique_ptr<SkinImage> SkinImage::FromPng(std::string_view png, int scale) {
    scale = std::max(scale, 1);
    PngReader reader{png};
    cairo_surface_t* raw = cairo_image_surface_create_from_png_stream(&ReadPng, &reader);
    if (cairo_surface_status(raw) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(raw);
        return FromSurface(Cairo::RefPtr<Cairo::ImageSurface>(), scale);
    }
    return FromSurface(AdoptSurface(raw), scale);
}

namespace {

// The header skin-raw writes before the pixels (tools/skin-raw).
constexpr char kRawMagic[8] = {'Z', 'S', 'R', 'A', 'W', '1', 0, 0};
constexpr size_t kRawHeader = 16;

// Pixels decoded at build time, painted from where the resource holds them:
// nothing is decoded or copied. Null when `bytes` does not hold them whole.
std::unique_ptr<SkinImage> FromRaw(GBytes* bytes) {
    gsize size = 0;
    const auto* data = static_cast<const unsigned char*>(g_bytes_get_data(bytes, &size));
    uint32_t dims[2] = {0, 0};
    if (size < kRawHeader || std::memcmp(data, kRawMagic, sizeof kRawMagic) != 0) return nullptr;
    std::memcpy(dims, data + sizeof kRawMagic, sizeof dims);
    const uint64_t width = dims[0], height = dims[1];
    const unsigned char* pixels = data + kRawHeader;
    if (width == 0 || height == 0 || width > 32767 || height > 32767 ||
        size - kRawHeader != width * height * 4 ||
        reinterpret_cast<uintptr_t>(pixels) % alignof(uint32_t) != 0 ||
        cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, static_cast<int>(width)) !=
            static_cast<int>(width * 4)) {
        return nullptr;
    }
    // Cairo takes a writable pointer, but only reads a surface it paints
    // from; the skin's pictures are never drawn into.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        const_cast<unsigned char*>(pixels), CAIRO_FORMAT_ARGB32, static_cast<int>(width),
        static_cast<int>(height), static_cast<int>(width * 4));
    static cairo_user_data_key_t key;
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(surface, &key, g_bytes_ref(bytes), [](void* held) {
            g_bytes_unref(static_cast<GBytes*>(held));
        }) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return SkinImage::FromSurface(AdoptSurface(surface), 1);
}

}  // namespace

std::unique_ptr<SkinImage> SkinImage::FromSurface(Cairo::RefPtr<Cairo::ImageSurface> surface,
                                                  int scale) {
    return std::make_unique<SkinImage>(Key{}, std::move(surface), std::max(scale, 1));
}

bool LoadSkinPng(int id, std::unique_ptr<SkinImage>& out) {
    const int scale = SkinScale();
    if (scale == 1) {
        // The launcher's face comes decoded ahead; other pictures are small.
        const std::string path = "/org/zelvane/skin/" + std::to_string(id) + ".raw";
        if (GBytes* raw = g_resource_lookup_data(SkinResource(), path.c_str(),
                                                 G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr)) {
            std::unique_ptr<SkinImage> image = FromRaw(raw);
            g_bytes_unref(raw);
            if (image) {
                out = std::move(image);
                return true;
            }
        }
    }
    GBytes* bytes = nullptr;
    int found_scale = scale;
    if (scale == 2) {
        const std::string path = "/org/zelvane/skin@2x/" + std::to_string(id) + ".png";
        bytes = g_resource_lookup_data(SkinResource(), path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE,
                                       nullptr);
    }
    if (!bytes) {
        const std::string path = "/org/zelvane/skin/" + std::to_string(id) + ".png";
        bytes = g_resource_lookup_data(SkinResource(), path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE,
                                       nullptr);
        found_scale = 1;
    }
    if (!bytes) return false;
    gsize size = 0;
    const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    out = SkinImage::FromPng(std::string_view(data, size), found_scale);
    g_bytes_unref(bytes);
    return true;
}

void DrawSkinImagePart(const SkinImage* image, const Cairo::RefPtr<Cairo::Context>& cr,
                       const SkinRect& src, const SkinRect& dst) {
    if (!image || !image->decoded() || src.empty() || dst.empty()) return;
    const double fx = static_cast<double>(dst.width()) / src.width();
    const double fy = static_cast<double>(dst.height()) / src.height();

    // Keep only the part of the source that lies inside the image, and the part
    // of the destination it maps to.
    SkinRect in{std::max(src.left, 0), std::max(src.top, 0), std::min(src.right, image->width()),
                std::min(src.bottom, image->height())};
    if (in.empty()) return;
    const double x0 = dst.left + (in.left - src.left) * fx;
    const double y0 = dst.top + (in.top - src.top) * fy;
    const double w = in.width() * fx;
    const double h = in.height() * fy;

    // Sampling from a sub-surface with padded edges keeps neighbouring frames of
    // a strip from bleeding into a scaled frame. A picture at twice the size
    // is sampled at its own pixels: on a screen of that scale it lands pixel
    // for pixel.
    const int s = image->scale();
    auto cell = Cairo::Surface::create(image->surface(), in.left * s, in.top * s, in.width() * s,
                                       in.height() * s);
    auto pattern = Cairo::SurfacePattern::create(cell);
    pattern->set_extend(Cairo::EXTEND_PAD);
    Cairo::Matrix m = Cairo::identity_matrix();
    m.scale(s / fx, s / fy);
    m.translate(-x0, -y0);
    pattern->set_matrix(m);

    cr->save();
    cr->rectangle(x0, y0, w, h);
    cr->clip();
    cr->set_source(pattern);
    cr->paint();
    cr->restore();
}

void DrawSkinImage(const SkinImage* image, const Cairo::RefPtr<Cairo::Context>& cr,
                   const SkinRect& dst) {
    if (!image) return;
    DrawSkinImagePart(image, cr, {0, 0, image->width(), image->height()}, dst);
}

SkinRect SkinButtonCell(const SkinButton& button) {
    const int w = button.rect.width();
    const int h = button.rect.height();
    if (button.layout == StripLayout::kSideBySide)
        return {w * button.frame, 0, w * button.frame + w, h};
    return {0, h * button.frame, w, h * button.frame + h};
}

void DrawSkinButton(const Cairo::RefPtr<Cairo::Context>& cr, const SkinButton& button) {
    if (!button.strip) return;
    DrawSkinImagePart(button.strip, cr, SkinButtonCell(button), button.rect);
}

cairo_region_t* OpaqueRegion(const SkinImage& image) {
    if (!image.decoded()) return cairo_region_create();
    const auto& surface = image.surface();
    surface->flush();
    // In logical pixels: each is judged by the middle one of its pixels.
    const int s = image.scale();
    const int w = image.width(), h = image.height();
    const int stride = surface->get_stride();
    const unsigned char* data = surface->get_data();
    // One rectangle per run of opaque pixels, handed over in one go: building
    // the region a rectangle at a time costs far more on a face this size.
    std::vector<cairo_rectangle_int_t> runs;
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + (y * s + s / 2) * stride);
        auto opaque = [&](int x) { return (row[x * s + s / 2] >> 24) >= 128; };
        int x = 0;
        while (x < w) {
            while (x < w && !opaque(x)) ++x;
            const int start = x;
            while (x < w && opaque(x)) ++x;
            if (x > start) runs.push_back({start, y, x - start, 1});
        }
    }
    return cairo_region_create_rectangles(runs.data(), static_cast<int>(runs.size()));
}

void DrawLayers(const Cairo::RefPtr<Cairo::Context>& cr, const std::vector<SkinLayer>& layers) {
    cr->save();
    cr->set_operator(Cairo::OPERATOR_CLEAR);
    cr->paint();
    cr->restore();
    for (const SkinLayer& layer : layers) {
        if (layer.is_button) {
            DrawSkinButton(cr, layer.button);
        } else {
            DrawSkinImage(layer.image, cr, layer.dst);
        }
    }
}

Cairo::RefPtr<Cairo::ImageSurface> ComposeLayers(int width, int height,
                                                 const std::vector<SkinLayer>& layers) {
    const int s = SkinScale();
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, std::max(width, 0) * s,
                                               std::max(height, 0) * s);
    cairo_surface_set_device_scale(surface->cobj(), s, s);
    DrawLayers(Cairo::Context::create(surface), layers);
    surface->flush();
    return surface;
}

}  // namespace zelvane
