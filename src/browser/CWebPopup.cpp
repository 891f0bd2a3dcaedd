#include "browser/CWebPopup.h"

#include <glibmm/main.h>

#include <algorithm>

#include "browser/WebEngine.h"
#include "platform/OpenUri.h"

namespace zelvane {

CWebPopup::CWebPopup(WebEngine& engine, WebPopupOptions options)
    : m_options(std::move(options)), m_box(m_options.width, m_options.height) {
    BrowserOptions browser;
    browser.no_scroll = true;
    // The face is an X window of its own, stacked above the game view.
    browser.accelerated = true;
    // In the sign-in page's web process while there is one.
    browser.related = engine.portal_view();
    // The owner names the origins its page may end on; a page it moves on to
    // elsewhere, or a frame of another origin, is not heard.
    browser.trusted = [heard = m_options.heard_origins](std::string_view page) {
        return !page.empty() && std::find(heard.begin(), heard.end(), page) != heard.end();
    };

    BrowserEvents events;
    events.painted = [this] { Arrive(); };
    // A dead engine paints nothing more: the owner, told, lets the pop-up
    // go, and the player's next press makes a page in a live process.
    events.web_process_ended = [this](const std::string&) {
        Arrive();
        if (m_options.on_ended) m_post.Post([on = m_options.on_ended] { on(); });
    };
    events.new_window = [this](const std::string& uri) { OnNewWindow3(uri); };
    events.exit_prompt = [this] {
        if (m_options.exit_prompt) m_options.exit_prompt();
    };

    m_pBrowser = std::make_unique<CWebBrowser>(
        engine, [this](const PageCommand& command) { Forward(command); }, std::move(browser),
        std::move(events));
    m_box.add(m_pBrowser->widget());
    m_box.show();
    m_paintWait = Glib::signal_timeout().connect(
        [this] {
            Arrive();
            return false;
        },
        static_cast<unsigned>(std::max(m_options.paint_wait_ms, 0)));
    m_pBrowser->Navigate(m_options.address);
}

CWebPopup::~CWebPopup() {
    m_paintWait.disconnect();
    m_pBrowser->Stop();
    m_box.remove();
    m_pBrowser.reset();
}

void CWebPopup::Show() {
    Arrive();
}

void CWebPopup::Arrive() {
    if (m_arrived) return;
    m_arrived = true;
    m_paintWait.disconnect();
    // A new pop-up takes the keyboard once the player can see it, as the
    // player has just asked for it; keys typed while it was coming went to
    // the game.
    if (m_box.get_parent()) m_pBrowser->Focus();
    if (m_options.on_shown) m_options.on_shown();
}

void CWebPopup::OnNewWindow3(const std::string& uri) {
    // The new window itself is never opened here.
    if (m_options.new_window == PopupNewWindow::kDefaultBrowser) OpenInDefaultBrowser(uri);
}

void CWebPopup::Forward(const PageCommand& command) {
    if (!m_options.on_command) return;
    // Posted: the owner may destroy this pop-up in answer, which must not
    // happen inside the page's call. A copy of the callback runs, not the
    // member of a pop-up that may be gone by then.
    m_post.Post([on = m_options.on_command, command] { on(command); });
}

}  // namespace zelvane
