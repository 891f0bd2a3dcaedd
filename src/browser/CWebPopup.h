#pragma once

#include <sigc++/connection.h>

#include <memory>
#include <string>

#include "browser/CWebBrowser.h"
#include "platform/FixedSizeBin.h"
#include "platform/UiPost.h"
#include "seam/Popup.h"

namespace zelvane {

class WebEngine;

// One page in a pop-up of the game window: the pay page, the promotion page.
// A browser of the client's own (no menu, no border, no scroll bars, the
// shared keyboard rule) on a face of the pop-up's fixed size with an X window
// of its own. The face is shown at once, so that the engine draws the page as
// it comes; the owner learns when it has painted (`on_shown`). The page's
// commands reach the owner posted, so the owner may destroy the pop-up in
// answer.
class CWebPopup : public IWebPopup {
public:
    // `engine` outlives the pop-up.
    CWebPopup(WebEngine& engine, WebPopupOptions options);
    ~CWebPopup() override;
    CWebPopup(const CWebPopup&) = delete;
    CWebPopup& operator=(const CWebPopup&) = delete;

    Gtk::Widget& widget() override { return m_box; }
    void Show() override;
    void SetHidden(bool hidden) override { m_pBrowser->SetHidden(hidden); }

    CWebBrowser& browser() { return *m_pBrowser; }

private:
    void Forward(const PageCommand& command);
    void Arrive();
    void OnNewWindow3(const std::string& uri);

    WebPopupOptions m_options;
    FixedSizeBin m_box;
    std::unique_ptr<CWebBrowser> m_pBrowser;
    bool m_arrived = false;
    sigc::connection m_paintWait;
    PostTarget m_post;
};

}  // namespace zelvane
