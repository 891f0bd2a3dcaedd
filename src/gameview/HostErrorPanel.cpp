/*
 * Draws the game area's own page: a dark ground, a centred box with a title, a message, a fixed
 * hint line and a button, and it turns a left-button release on that button into a call of the
 * retry callback. set_text stores the text and queues a redraw. on_draw and the release handler
 * both get the button's rectangle from ButtonRect, which works from the widget's current allocated
 * size, so drawing and hit-testing use the same sums.
 */
#include "gameview/HostErrorPanel.h"

#include <pangomm/layout.h>

#include <algorithm>

namespace zelvane {
namespace {

// Sizes in pixels. ButtonRect puts the button 20 pixels above the box's bottom edge: in an 800 x
// 600 area the box top is 205, the button spans x 352..448 and y 345..375.
constexpr int kBoxWidth = 420;
constexpr int kBoxHeight = 190;
constexpr int kButtonWidth = 96;
constexpr int kButtonHeight = 30;
constexpr uint32_t kTitle = 0xf0d58a;
constexpr uint32_t kBody = 0xe6ebf7;
constexpr uint32_t kHint = 0x8d9cc4;
constexpr const char* kHintText = "按 F9 或点击“重试”重新启动游戏画面。";

// Splits 0xRRGGBB into its three bytes and scales each to 0..1; a byte of 0x80 becomes 128/255,
// about 0.502.
void SetColour(const Cairo::RefPtr<Cairo::Context>& cr, uint32_t rgb) {
    cr->set_source_rgb(((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                       (rgb & 0xFF) / 255.0);
}

// One line centred on `centre_x` with its top at `y`.
void CentredLine(Gtk::Widget& widget, const Cairo::RefPtr<Cairo::Context>& cr,
                 const std::string& text, int size, uint32_t rgb, double centre_x, double y) {
    // The layout is measured in pixels, so moving the start point left by half its width centres
    // it. Pango draws from the layout's top-left corner at the current point, so `y` is the line's
    // top.
    Glib::RefPtr<Pango::Layout> layout = widget.create_pango_layout(text);
    Pango::FontDescription font("WenQuanYi Zen Hei, Noto Sans CJK SC, sans-serif");
    // An absolute size is in device units scaled by PANGO_SCALE, so `size` is read as pixels, not
    // points.
    font.set_absolute_size(size * PANGO_SCALE);
    layout->set_font_description(font);
    int w = 0, h = 0;
    layout->get_pixel_size(w, h);
    SetColour(cr, rgb);
    cr->move_to(centre_x - w / 2.0, y);
    layout->show_in_cairo_context(cr);
}

}  // namespace

HostErrorPanel::HostErrorPanel() {
    // A drawing area gets no button events unless asked; without this mask the release handler
    // never runs.
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
}

void HostErrorPanel::set_text(HostErrorText text) {
    m_text = std::move(text);
    queue_draw();
}

SkinRect HostErrorPanel::ButtonRect() const {
    const int cx = get_allocated_width() / 2;
    const int top = (get_allocated_height() - kBoxHeight) / 2;
    const int y = top + kBoxHeight - kButtonHeight - 20;
    return {cx - kButtonWidth / 2, y, cx + kButtonWidth / 2, y + kButtonHeight};
}

// The box is clamped to 0 when the area is smaller than it. The trim is offset by half a pixel so
// that the 1-pixel stroke covers whole pixels. Returning true ends drawing for this event.
bool HostErrorPanel::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const int width = get_allocated_width(), height = get_allocated_height();
    SetColour(cr, kGround);
    cr->paint();
    const double cx = width / 2.0;
    const double left = std::max(0, (width - kBoxWidth) / 2);
    const double top = std::max(0, (height - kBoxHeight) / 2);
    SetColour(cr, kBox);
    cr->rectangle(left, top, kBoxWidth, kBoxHeight);
    cr->fill();
    SetColour(cr, kButton);
    cr->set_line_width(1);
    cr->rectangle(left + 0.5, top + 0.5, kBoxWidth - 1, kBoxHeight - 1);
    cr->stroke();
    CentredLine(*this, cr, m_text.title, 20, kTitle, cx, top + 22);
    CentredLine(*this, cr, m_text.message, 14, kBody, cx, top + 62);
    CentredLine(*this, cr, kHintText, 13, kHint, cx, top + 90);
    const SkinRect b = ButtonRect();
    SetColour(cr, kButton);
    cr->rectangle(b.left, b.top, b.width(), b.height());
    cr->fill();
    CentredLine(*this, cr, "重试", 14, kGround, cx, b.top + 5);
    return true;
}

bool HostErrorPanel::on_button_release_event(GdkEventButton* event) {
    // Only the primary button retries; returning false leaves other presses and clicks outside the
    // button to other handlers.
    if (event->button != 1) return false;
    if (!ButtonRect().Contains(static_cast<int>(event->x), static_cast<int>(event->y))) {
        return false;
    }
    // A copy: the retry may take this panel off the screen.
    std::function<void()> retry = m_onRetry;
    if (retry) retry();
    return true;
}

}  // namespace zelvane
