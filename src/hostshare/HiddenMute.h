#pragma once

#include <webkit2/webkit2.h>

namespace zelvane {

// Silences a page while the boss key hides its window, and gives back
// exactly the sound it had: only a mute of our own is undone, so a page the
// player muted stays muted.
class HiddenMute {
public:
    // Each may come twice in a row; the second changes nothing.
    void Hide(WebKitWebView* view);
    void Show(WebKitWebView* view);
    // The page is muted by us, not by the player.
    bool ours() const { return m_ours; }

private:
    bool m_ours = false;
};

}  // namespace zelvane
