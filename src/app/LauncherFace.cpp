#include "app/LauncherFace.h"

namespace zelvane {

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

cairo_region_t* LauncherFace::TakeShape(SkinPreload* preload) const {
    // The buttons lie on opaque parts of the face, so the outline never
    // changes.
    cairo_region_t* shape = preload ? preload->TakeShape() : nullptr;
    if (!shape && m_back) shape = OpaqueRegion(*m_back);
    return shape;
}

std::vector<SkinLayer> LauncherFace::Layers() const {
    return {SkinLayer::Image(m_back.get(), {0, 0, m_width, m_height}),
            SkinLayer::Button({m_rcClose, m_close.get(), state(kCloseButton)}),
            SkinLayer::Button({m_rcMin, m_min.get(), state(kMinButton)})};
}

LauncherFace::Action LauncherFace::OnRelease(int x, int y) {
    const int pressed = m_pressed;
    m_pressed = -1;
    if (m_rcClose.Contains(x, y) && pressed == kCloseButton) {
        m_buttons.set_state(kCloseButton, 0);
        return Action::kClose;
    }
    if (m_rcMin.Contains(x, y) && state(kMinButton) == 1 && pressed == kMinButton) {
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
