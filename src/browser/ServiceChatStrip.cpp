/*
 * Draws the chat window's title strip from skin pictures and turns pointer events into
 * close-button frames and window drags. The motion and press handlers share the close button's
 * frame state (0, 1, 2) and the drag anchor. The release handler ends both, and close fires only
 * when the press and the release both land on the button. A change of frame alone redraws just the
 * button's rectangle.
 */
#include "browser/ServiceChatStrip.h"

#include <algorithm>
#include <cmath>

#include "accessible/SkinAccessible.h"

namespace zelvane {
namespace {

constexpr int kCloseFrameHeight = 20;

}  // namespace

ServiceChatStrip::ServiceChatStrip(int width, Events events)
    : m_nWidth(width),
      m_events(std::move(events)),
      m_fontTitle{std::string(kFamilySong), 13, true, false} {
    LoadSkinPng(144, m_pImgIcon);
    LoadSkinPng(146, m_pImgClose);
    LoadSkinPng(145, m_pImgTitle);
    // Without the close picture a 40-pixel button is assumed, so the hit rectangle and the status
    // line's right edge stay defined; with width 300 the button spans x 260 to 300.
    const int close_width = m_pImgClose ? m_pImgClose->width() : 40;
    m_rcClose = {m_nWidth - close_width, 2, m_nWidth, 2 + kCloseFrameHeight};
    set_size_request(m_nWidth, kHeight);
    add_events(Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK |
               Gdk::LEAVE_NOTIFY_MASK);
    // For screen readers: the status line as text and the close button.
    AttachSkinAccessible(*this, {},
                         {{[this] { return m_strStatus; },
                           [this] {
                               // The status line's accessible box starts after the icon and never
                               // ends before its own left edge, even on a strip too narrow for the
                               // button.
                               return SkinRect{35, 0, std::max(35, m_rcClose.left - 4), kHeight};
                           },
                           {}},
                          {SkinName("关闭"), [this] { return m_rcClose; },
                           [this] {
                               if (m_events.close) m_events.close();
                           }}});
}

ServiceChatStrip::~ServiceChatStrip() {
    DetachSkinAccessible(*this);
}

void ServiceChatStrip::SetStatus(std::string status) {
    m_strStatus = std::move(status);
    queue_draw();
}

bool ServiceChatStrip::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    if (m_pImgTitle) {
        DrawSkinImagePart(m_pImgTitle.get(), cr, {0, 0, m_pImgTitle->width(), 47},
                          {0, 0, m_nWidth, kHeight});
    }
    DrawSkinImagePart(m_pImgIcon.get(), cr, {0, 0, 39, 47}, {10, 1, 10 + 22, 1 + 26});
    if (m_pImgClose) {
        // The close picture stacks one frame per state, each kCloseFrameHeight tall, so state 2
        // reads rows 40 to 60.
        const int top = kCloseFrameHeight * m_nCloseState;
        DrawSkinImagePart(m_pImgClose.get(), cr, {0, top, m_rcClose.width(), top + 20}, m_rcClose);
    }
    // A long name from the page stops short of the close button.
    DrawSkinText(cr, m_fontTitle, m_strStatus, 35, 10, 0xFF000000, m_rcClose.left - 4 - 35,
                 kHeight - 10);
    return true;
}

void ServiceChatStrip::SetCloseState(int state) {
    if (state == m_nCloseState) return;
    m_nCloseState = state;
    queue_draw_area(m_rcClose.left, m_rcClose.top, m_rcClose.width(), m_rcClose.height());
}

bool ServiceChatStrip::on_motion_notify_event(GdkEventMotion* event) {
    if (m_dragging) {
        // Screen coordinates: the strip itself moves under the pointer.
        const int dx = static_cast<int>(std::lround(event->x_root - m_dragX));
        const int dy = static_cast<int>(std::lround(event->y_root - m_dragY));
        m_dragX += dx;
        m_dragY += dy;
        if ((dx || dy) && m_events.drag) m_events.drag(dx, dy);
        return true;
    }
    if (m_rcClose.Contains(static_cast<int>(event->x), static_cast<int>(event->y))) {
        // Only a normal button turns hot here, so a pressed frame survives motion inside the
        // button.
        if (m_nCloseState == 0) SetCloseState(1);
    } else {
        SetCloseState(0);
    }
    return true;
}

bool ServiceChatStrip::on_button_press_event(GdkEventButton* event) {
    // Double and triple clicks arrive as extra presses of other types and are swallowed.
    if (event->button != 1 || event->type != GDK_BUTTON_PRESS) return true;
    if (!m_rcClose.Contains(static_cast<int>(event->x), static_cast<int>(event->y))) {
        m_dragging = true;
        m_dragX = event->x_root;
        m_dragY = event->y_root;
        return true;
    }
    m_closePressed = true;
    if (m_nCloseState == 1) SetCloseState(2);
    return true;
}

bool ServiceChatStrip::on_button_release_event(GdkEventButton* event) {
    if (event->button != 1) return true;
    const bool pressed = m_closePressed;
    m_closePressed = false;
    m_dragging = false;
    if (!m_rcClose.Contains(static_cast<int>(event->x), static_cast<int>(event->y))) return true;
    SetCloseState(0);
    // A drag that ends over the button is no click on it.
    if (pressed && m_events.close) m_events.close();
    return true;
}

bool ServiceChatStrip::on_leave_notify_event(GdkEventCrossing*) {
    // While the button is held, the pressed frame stays when the pointer leaves the strip.
    if (!m_closePressed) SetCloseState(0);
    return true;
}

}  // namespace zelvane
