/*
 * Loads the game window's skin pictures, lays its 40-pixel title bar out from their sizes, and
 * paints background, buttons, animations and the server text from a Frame the window fills in. The
 * pictures are held by unique_ptr and may be empty when loading fails; Layout then keeps the
 * table's sizes for them. Paint reads the button states, the spinner and the bind frame from the
 * Frame, so the window owns all state and this class only draws it.
 */
#include "titlebar/GameTitleBar.h"

#include "platform/SkinPixbuf.h"
#include "titlebar/CleanSpinner.h"

namespace zelvane {
namespace {

constexpr uint32_t kTitleColour = 0xFFE4D10D;

}  // namespace

// Each rect becomes a queue_draw_area of its left, top, width and height.
void QueueDrawRects(Gtk::Widget& widget, const std::vector<SkinRect>& rects) {
    for (const SkinRect& r : rects) {
        if (!r.empty()) widget.queue_draw_area(r.left, r.top, r.width(), r.height());
    }
}

// The title text is drawn at 13 pixels in the kFamilySong family, not bold, with the fallback flag
// left clear.
GameTitleBar::GameTitleBar() : m_font{std::string(kFamilySong), 13, false, false} {
    LoadSkinPng(143, m_back);
    LoadSkinPng(147, m_logo);
    LoadSkinPng(136, m_close);
    LoadSkinPng(151, m_min);
    LoadSkinPng(150, m_max);
    LoadSkinPng(157, m_restore);
    LoadSkinPng(154, m_server);
    LoadSkinPng(134, m_clean);
    LoadSkinPng(135, m_cleaning);
    LoadSkinPng(140, m_boss);
    LoadSkinPng(155, m_pay);
    LoadSkinPng(158, m_spinner);
    LoadSkinPng(142, m_bind);
    LoadSkinPng(160, m_service);
}

// The icon picture is loaded anew on each call and dropped on return; only the converted pixbuf is
// handed back.
Glib::RefPtr<Gdk::Pixbuf> GameTitleBar::Icon() const {
    std::unique_ptr<SkinImage> icon;
    LoadSkinPng(148, icon);
    return SkinPixbuf(icon.get());
}

void GameTitleBar::Reset() {
    for (std::unique_ptr<SkinImage>* picture :
         {&m_back, &m_logo, &m_close, &m_min, &m_max, &m_restore, &m_server, &m_clean, &m_cleaning,
          &m_boss, &m_pay, &m_spinner, &m_bind, &m_service}) {
        picture->reset();
    }
}

TitleBarLayout GameTitleBar::Layout(int width, bool bind_shown) const {
    TitleBarImageSizes sizes;
    // A picture that is missing or not decoded leaves the table's size in place; h is written only
    // when a height is asked for.
    auto take = [](const std::unique_ptr<SkinImage>& image, int& w, int* h = nullptr) {
        if (!image || !image->decoded()) return;
        w = image->width();
        if (h) *h = image->height();
    };
    take(m_pay, sizes.pay_w, &sizes.pay_h);
    take(m_server, sizes.server_w, &sizes.server_h);
    // Only widths are taken for clean, boss, max and close; their heights stay as the table has
    // them.
    take(m_clean, sizes.clean_w);
    take(m_boss, sizes.boss_w);
    take(m_min, sizes.min_w, &sizes.min_h);
    take(m_max, sizes.max_w);
    take(m_close, sizes.close_w);
    return LayoutTitleBar(width, sizes, bind_shown, false);
}

void GameTitleBar::Paint(const Cairo::RefPtr<Cairo::Context>& cr, const Frame& f) const {
    // The background's body band reaches past the picture and is cut there;
    // underneath lies the frame's own colour.
    cr->set_source_rgb(0x8A / 255.0, 0x6A / 255.0, 0x2A / 255.0);
    // Fills the whole surface first, so whatever the stretched background does not cover keeps
    // this colour.
    cr->paint();
    if (m_back) {
        const int w = m_back->width();
        // The picture's top 40 rows are stretched across the full width; its rows 40 to 510 are
        // stretched to fill from row 40 down to the frame's height.
        DrawSkinImagePart(m_back.get(), cr, {0, 0, w, 40}, {0, 0, f.width, 40});
        DrawSkinImagePart(m_back.get(), cr, {0, 40, w, 40 + 470}, {0, 40, f.width, f.height});
    }
    // The logo goes into a fixed 48 x 29 box at (10, 5).
    DrawSkinImage(m_logo.get(), cr, {10, 5, 10 + 48, 5 + 29});
    const TitleBarLayout& l = f.layout;
    // Stacked strips hold their frames one above another and side-by-side strips next to each
    // other; the button's state picks the frame.
    auto stacked = [&](const std::unique_ptr<SkinImage>& img, const SkinRect& r, int frame) {
        DrawSkinButton(cr, {r, img.get(), frame, StripLayout::kStacked});
    };
    auto side = [&](const std::unique_ptr<SkinImage>& img, const SkinRect& r, int frame) {
        DrawSkinButton(cr, {r, img.get(), frame, StripLayout::kSideBySide});
    };
    stacked(m_server, l.server, f.buttons.state(GameButton::kServer));
    stacked(m_pay, l.pay, f.buttons.state(GameButton::kPay));
    stacked(m_boss, l.boss, f.buttons.state(GameButton::kBoss));
    side(m_close, l.close, f.buttons.state(GameButton::kClose));
    side(m_min, l.min, f.buttons.state(GameButton::kMin));
    if (f.service_drawn) DrawSkinImage(m_service.get(), cr, l.service);
    // While maximised the restore picture takes the max button's place, with the same state.
    side(f.maximized ? m_restore : m_max, l.max, f.buttons.state(GameButton::kMax));
    // The busy picture stays under the spinner until its last turn is done.
    stacked(f.cleaning || f.spinner.running() ? m_cleaning : m_clean, l.clean,
            f.buttons.state(GameButton::kClean));
    // Drawn after the clean button, so the spinner frame lies on top of the busy picture.
    if (f.spinner.running()) {
        DrawSkinImagePart(m_spinner.get(), cr, f.spinner.Source(), CleanSpinner::Place(l.clean));
    }
    // The bind strip holds 22-row frames 136 pixels wide; frame 3 is taken from rows 66 to 88 and
    // stretched into the bind rect.
    if (f.bind_frame >= 0 && m_bind) {
        const int b = f.bind_frame;
        DrawSkinImagePart(m_bind.get(), cr, {0, 22 * b, 136, 22 * b + 22}, l.bind);
    }
    // With no server name the bar carries no text at all.
    if (!f.server_name.empty()) {
        DrawSkinText(cr, m_font, std::string(kWindowText) + "--" + f.server_name + "(F9刷新)", 60,
                     13, kTitleColour);
    }
}

}  // namespace zelvane
