#include "browser/CServiceChat.h"

#include "base/WebAddress.h"
#include "browser/WebEngine.h"
#include "platform/OpenUri.h"

namespace zelvane {

CServiceChat::CServiceChat(WebEngine& engine, ServiceChatOptions options)
    : m_options(std::move(options)),
      m_face(kWidth, kHeight),
      m_column(Gtk::ORIENTATION_VERTICAL),
      m_strip(kWidth, {.close = [this] { RequestClose(); },
                       .drag =
                           [this](int dx, int dy) {
                               if (m_options.on_drag) m_options.on_drag(dx, dy);
                           }}),
      m_pageBox(kWidth, kHeight - ServiceChatStrip::kHeight) {
    BrowserOptions browser;
    browser.no_scroll = true;
    // The face is an X window of its own, stacked above the game view.
    browser.accelerated = true;
    // In the sign-in page's web process while there is one.
    browser.related = engine.portal_view();
    // Only the chat's own origin speaks to the window.
    browser.trusted = [origin = OriginOf(m_options.link)](std::string_view page) {
        return !origin.empty() && page == origin;
    };

    BrowserEvents events;
    events.document_complete = [this](const std::string&) {
        if (m_options.show_on_load) Show();
    };
    // The new window itself is never opened; its address goes to the
    // player's browser.
    events.new_window = [](const std::string& uri) { OpenInDefaultBrowser(uri); };
    events.exit_prompt = [this] {
        if (m_options.exit_prompt) m_options.exit_prompt();
    };
    // The chat went with its web process: the game window closes it, and
    // the service button opens a new one.
    events.web_process_ended = [this](const std::string&) { RequestClose(); };

    m_pBrowser = std::make_unique<CWebBrowser>(
        engine, [this](const PageCommand& command) { OnPageCommand(command); }, std::move(browser),
        std::move(events));
    // The page's window.close(): the view never closes itself, the game
    // window is asked to.
    m_closingHandler = g_signal_connect(m_pBrowser->view(), "close",
                                        G_CALLBACK(&CServiceChat::OnPageClosing), this);
    m_pageBox.add(m_pBrowser->widget());
    m_column.pack_start(m_strip, Gtk::PACK_SHRINK);
    m_column.pack_start(m_pageBox, Gtk::PACK_SHRINK);
    m_face.add(m_column);
    m_pBrowser->widget().show();
    m_pageBox.show();
    m_strip.show();
    m_column.show();
    // Hidden while the page loads, whatever the game window shows.
    m_face.set_no_show_all(true);
    m_pBrowser->Navigate(m_options.link);
}

CServiceChat::~CServiceChat() {
    g_signal_handler_disconnect(m_pBrowser->view(), m_closingHandler);
    m_pBrowser->Stop();
    m_pageBox.remove();
    m_pBrowser.reset();
}

void CServiceChat::Show() {
    m_face.show();
    if (!m_focused && m_face.get_parent()) {
        // The player has just asked for the chat: it takes the keyboard.
        m_focused = true;
        m_pBrowser->Focus();
    }
}

void CServiceChat::Close() {
    m_pBrowser->Stop();
    m_face.hide();
}

void CServiceChat::RequestClose() {
    if (m_options.on_close) m_options.on_close();
}

void CServiceChat::OnPageClosing(WebKitWebView*, gpointer self) {
    static_cast<CServiceChat*>(self)->RequestClose();
}

void CServiceChat::OnPageCommand(const PageCommand& command) {
    switch (command.kind) {
        case PageCommand::Kind::kApiClose: RequestClose(); break;
        case PageCommand::Kind::kDialogBoxTopInfo: {
            ServiceStatusUpdate update = UpdateServiceStatus(m_status, command.parameter);
            m_status = std::move(update.status);
            m_strip.SetStatus(m_status.status);
            if (!update.agent.empty() && m_options.on_agent) m_options.on_agent(update.agent);
            if (update.agent_offline && m_options.on_agent_offline) m_options.on_agent_offline();
            break;
        }
        default: break;
    }
}

}  // namespace zelvane
