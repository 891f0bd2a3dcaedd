#include "app/LauncherFace.h"

#include <algorithm>
#include <cmath>

namespace zelvane {
namespace {

int Scaled(int v, double scale) {
    return static_cast<int>(std::lround(v * scale));
}

}  // namespace

LauncherPlace PlaceLauncher(int face_width, int face_height, const ScreenRect& monitor,
                            const ScreenRect& work_area) {
    LauncherPlace place;
    const ScreenRect& a = work_area;
    const bool known = a.width > 0 && a.height > 0 && face_width > 0 && face_height > 0;
    if (known) {
        place.scale = std::min({1.0, static_cast<double>(a.width) / face_width,
                                static_cast<double>(a.height) / face_height});
    }
    ScreenRect& r = place.rect;
    r.width = face_width;
    r.height = face_height;
    if (place.scale < 1.0) {
        // The side the scale came from fills the work area exactly, whatever
        // the rounding.
        r.width = std::min(Scaled(face_width, place.scale), a.width);
        r.height = std::min(Scaled(face_height, place.scale), a.height);
    }
    r.x = monitor.x + (monitor.width - r.width) / 2;
    r.y = monitor.y + (monitor.height - r.height) / 2;
    if (known) {
        r.x = std::clamp(r.x, a.x, a.x + a.width - r.width);
        r.y = std::clamp(r.y, a.y, a.y + a.height - r.height);
    }
    return place;
}

SkinRect ScaleFaceRect(const SkinRect& r, double scale) {
    if (scale == 1.0) return r;
    const int left = Scaled(r.left, scale);
    const int top = Scaled(r.top, scale);
    return {left, top, left + Scaled(r.width(), scale), top + Scaled(r.height(), scale)};
}

cairo_region_t* ScaleFaceRegion(const cairo_region_t* region, double scale) {
    if (scale == 1.0) return cairo_region_copy(region);
    // A window pixel x shows face pixel floor((x + 0.5) / scale); face pixels
    // [a, b) therefore show on window pixels [ceil(a * scale - 0.5),
    // ceil(b * scale - 0.5)). Neighbouring runs stay neighbours, so the
    // outline gets no gaps, and a face pixel too thin to show drops out.
    const auto edge = [scale](int v) { return static_cast<int>(std::ceil(v * scale - 0.5)); };
    const int n = cairo_region_num_rectangles(region);
    std::vector<cairo_rectangle_int_t> rects;
    rects.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(region, i, &r);
        const int x0 = edge(r.x), x1 = edge(r.x + r.width);
        const int y0 = edge(r.y), y1 = edge(r.y + r.height);
        if (x1 > x0 && y1 > y0) rects.push_back({x0, y0, x1 - x0, y1 - y0});
    }
    return cairo_region_create_rectangles(rects.data(), static_cast<int>(rects.size()));
}

LauncherFace::LauncherFace(SkinPreload* preload) {
    auto load = [preload](int id, std::unique_ptr<SkinImage>& out) {
        return preload ? preload->Load(id, out) : LoadSkinPng(id, out);
    };
    load(148, m_icon);
    load(149, m_back);
    load(138, m_close);
    load(152, m_min);
    m_width = m_back ? m_back->width() : 0;
    m_height = m_back ? m_back->height() : 0;
}

void LauncherFace::SetScale(double scale) {
    m_scale = scale;
    // The buttons are hit where they are drawn; the hover states stay.
    m_buttons.SetRects({InWindow(m_rcClose), InWindow(m_rcMin)});
}

cairo_region_t* LauncherFace::TakeShape(SkinPreload* preload) const {
    // The buttons lie on opaque parts of the face, so the outline never
    // changes.
    cairo_region_t* shape = preload ? preload->TakeShape() : nullptr;
    if (!shape && m_back) shape = OpaqueRegion(*m_back);
    if (shape && m_scale != 1.0) {
        cairo_region_t* scaled = ScaleFaceRegion(shape, m_scale);
        cairo_region_destroy(shape);
        shape = scaled;
    }
    return shape;
}

std::vector<SkinLayer> LauncherFace::Layers() const {
    return {SkinLayer::Image(m_back.get(), {0, 0, m_width, m_height}),
            SkinLayer::Button({m_rcClose, m_close.get(), state(kCloseButton)}),
            SkinLayer::Button({m_rcMin, m_min.get(), state(kMinButton)})};
}

void LauncherFace::Paint(const Cairo::RefPtr<Cairo::Context>& cr) const {
    cr->save();
    cr->scale(m_scale, m_scale);
    DrawLayers(cr, Layers());
    cr->restore();
}

LauncherFace::Action LauncherFace::OnRelease(int x, int y) {
    const int pressed = m_pressed;
    m_pressed = -1;
    if (m_buttons.rect(kCloseButton).Contains(x, y) && pressed == kCloseButton) {
        m_buttons.set_state(kCloseButton, 0);
        return Action::kClose;
    }
    if (m_buttons.rect(kMinButton).Contains(x, y) && state(kMinButton) == 1 &&
        pressed == kMinButton) {
        m_buttons.set_state(kMinButton, 0);
        return Action::kMinimize;
    }
    return Action::kNone;
}

void LauncherFace::Reset() {
    m_back.reset();
    m_close.reset();
    m_min.reset();
}

}  // namespace zelvane
