#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace zelvane {

// The user scripts and the style sheet behind every view of the client's own,
// compiled once by the engine and shared by all its views.
//
// Each view still gets a content manager of its own to hold them: the painted
// message arrives on the manager's "script-message-received", which names no
// view, so only a manager of the view's own tells whose page painted; and the
// no-scroll sheet belongs to the pop-ups' views alone.
class BridgeContent {
public:
    BridgeContent();
    ~BridgeContent();
    BridgeContent(const BridgeContent&) = delete;
    BridgeContent& operator=(const BridgeContent&) = delete;

    // The text the carrier script passes to prompt(): a secret of this run
    // that only the isolated world holds, so that a page's own prompt() is
    // never taken for a bridge call. The view's "script-dialog" tells the
    // views apart.
    const std::string& marker() const { return m_marker; }

    // Puts `window.external` into every frame of `content`'s views; with
    // `painted` the main frame's paint message, with `no_scroll` the sheet
    // that hides the scroll bars.
    void AddTo(WebKitUserContentManager* content, bool painted, bool no_scroll) const;

private:
    std::string m_marker;
    WebKitUserScript* m_carrier = nullptr;
    WebKitUserScript* m_page = nullptr;
    WebKitUserScript* m_painted = nullptr;
    WebKitUserStyleSheet* m_noScroll = nullptr;
};

}  // namespace zelvane
