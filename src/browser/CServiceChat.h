#pragma once

#include <gtkmm/box.h>

#include <memory>
#include <string>

#include "browser/CWebBrowser.h"
#include "browser/ServiceChatStrip.h"
#include "browser/ServiceStatus.h"
#include "platform/FixedSizeBin.h"
#include "platform/UiPost.h"
#include "seam/WebSession.h"

namespace zelvane {

class WebEngine;

// CVipmsgWnd, the customer-service chat: the chat page under a title strip of
// our own (icon, the agent's status, a close button), 831 by 673 pixels, on a
// face with an X window of its own that the game window places above its game
// view. Hidden until its page has loaded (and only then when it was asked
// for), or until Show. Every way of closing it asks the game window, which
// closes it later; the page's status text updates the strip.
class CServiceChat : public IServiceChat {
public:
    static constexpr int kWidth = 831;
    static constexpr int kHeight = 673;

    // `engine` outlives the chat.
    CServiceChat(WebEngine& engine, ServiceChatOptions options);
    ~CServiceChat() override;
    CServiceChat(const CServiceChat&) = delete;
    CServiceChat& operator=(const CServiceChat&) = delete;

    Gtk::Widget& widget() override { return m_face; }
    void Show() override;
    void SetHidden(bool hidden) override { m_pBrowser->SetHidden(hidden); }
    void Close() override;

    const ServiceStatus& status() const { return m_status; }
    ServiceChatStrip& strip() { return m_strip; }
    CWebBrowser& browser() { return *m_pBrowser; }

private:
    static void OnPageClosing(WebKitWebView*, gpointer self);
    void OnPageCommand(const PageCommand& command);
    void RequestClose();

    ServiceChatOptions m_options;
    FixedSizeBin m_face;
    Gtk::Box m_column;
    ServiceChatStrip m_strip;
    FixedSizeBin m_pageBox;
    std::unique_ptr<CWebBrowser> m_pBrowser;
    gulong m_closingHandler = 0;
    ServiceStatus m_status;
    bool m_focused = false;
    PostTarget m_post;
};

}  // namespace zelvane
