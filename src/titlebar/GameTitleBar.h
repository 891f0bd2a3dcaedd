#pragma once

#include <cairomm/context.h>
#include <gdkmm/pixbuf.h>
#include <gtkmm/widget.h>

#include <memory>
#include <string>
#include <vector>

#include "hostshare/GameFrame.h"
#include "skin/SkinImage.h"
#include "skin/SkinText.h"
#include "titlebar/GameButtons.h"

namespace zelvane {

class CleanSpinner;

// Has `widget` drawn again where the rectangles say; empty ones are skipped.
void QueueDrawRects(Gtk::Widget& widget, const std::vector<SkinRect>& rects);

// The game window's face: its background, the 40-pixel title bar's pictures
// and its text. It lays the bar out from the pictures it has and paints what
// the window tells it; the window keeps the state.
class GameTitleBar {
public:
    // What one frame shows besides the pictures.
    struct Frame {
        const TitleBarLayout& layout;
        const GameButtons& buttons;
        int width = 0;
        int height = 0;
        bool maximized = false;
        // A cleaning pass runs, or the spinner still finishes its turn.
        bool cleaning = false;
        const CleanSpinner& spinner;
        // The bind button's animation frame, or -1 while it is not drawn.
        int bind_frame = -1;
        bool service_drawn = false;
        // The server the game runs on; no text without one.
        const std::string& server_name;
    };

    GameTitleBar();

    // Where each button lies in a window `width` wide. The table's sizes
    // stand in for a picture that failed to load.
    TitleBarLayout Layout(int width, bool bind_shown) const;
    void Paint(const Cairo::RefPtr<Cairo::Context>& cr, const Frame& frame) const;
    // Whether there is a bind picture to animate at all.
    bool HasBindPicture() const { return static_cast<bool>(m_bind); }
    // The program's icon for the window; null without its picture.
    Glib::RefPtr<Gdk::Pixbuf> Icon() const;
    // Lets the pictures go with the window.
    void Reset();

    // The title the window carries before a server is known.
    static constexpr const char* kWindowText = "VantoroVelmira";

private:
    std::unique_ptr<SkinImage> m_back, m_logo, m_close, m_min, m_max, m_restore, m_server, m_clean,
        m_cleaning, m_boss, m_pay, m_spinner, m_bind, m_service;
    SkinFont m_font;
};

}  // namespace zelvane
