#pragma once

#include <gtkmm/drawingarea.h>

#include <functional>
#include <memory>
#include <string>

#include "skin/SkinImage.h"
#include "skin/SkinRect.h"
#include "skin/SkinText.h"

namespace zelvane {

// The chat window's 30-pixel title strip: the skin's strip picture, the
// service icon, the status line and a close button with its normal, hot and
// pressed frames. A press outside the button drags the chat window; a press
// and release on the button closes it.
class ServiceChatStrip : public Gtk::DrawingArea {
public:
    static constexpr int kHeight = 30;

    struct Events {
        std::function<void()> close;
        // The pointer moved by (dx, dy) screen pixels while dragging.
        std::function<void(int dx, int dy)> drag;
    };

    ServiceChatStrip(int width, Events events);
    ~ServiceChatStrip() override;

    void SetStatus(std::string status);
    const std::string& status() const { return m_strStatus; }
    // 0 normal, 1 hot, 2 pressed.
    int close_state() const { return m_nCloseState; }
    const SkinRect& close_rect() const { return m_rcClose; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    bool on_motion_notify_event(GdkEventMotion* event) override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_leave_notify_event(GdkEventCrossing* event) override;

private:
    void SetCloseState(int state);

    int m_nWidth;
    Events m_events;
    std::unique_ptr<SkinImage> m_pImgIcon, m_pImgClose, m_pImgTitle;
    SkinRect m_rcClose;
    SkinFont m_fontTitle;
    std::string m_strStatus = "连接客服中...";
    int m_nCloseState = 0;
    bool m_closePressed = false;
    bool m_dragging = false;
    double m_dragX = 0, m_dragY = 0;
};

}  // namespace zelvane
