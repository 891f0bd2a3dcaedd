#pragma once

#include <gtkmm/drawingarea.h>

#include <functional>
#include <string>

#include "skin/SkinRect.h"

namespace zelvane {

// What the game area says when no game view host serves it.
struct HostErrorText {
    std::string title;
    std::string message;
};

// The game area's own page while no host shows the game: the host could not
// be started, or it ended. Drawn in the colours of the host's error pages,
// with the F9 hint and a "重试" button that starts a new host.
class HostErrorPanel : public Gtk::DrawingArea {
public:
    // The colours the host's pages share: the ground, the box, its trim and
    // the button.
    static constexpr uint32_t kGround = 0x0b1530;
    static constexpr uint32_t kBox = 0x12204a;
    static constexpr uint32_t kButton = 0xc9a14a;

    HostErrorPanel();

    void set_text(HostErrorText text);
    const HostErrorText& text() const { return m_text; }
    void set_on_retry(std::function<void()> on_retry) { m_onRetry = std::move(on_retry); }
    // Where the button is, in the panel's coordinates, for the last size drawn.
    SkinRect ButtonRect() const;

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    bool on_button_release_event(GdkEventButton* event) override;

private:
    HostErrorText m_text;
    std::function<void()> m_onRetry;
};

}  // namespace zelvane
