/*
 * Hide mutes only a page that is not already muted and records that it did; Show unmutes only when
 * that record is set.
 */
#include "hostshare/HiddenMute.h"

namespace zelvane {

void HiddenMute::Hide(WebKitWebView* view) {
    if (!view || m_ours || webkit_web_view_get_is_muted(view)) return;
    webkit_web_view_set_is_muted(view, TRUE);
    m_ours = true;
}

void HiddenMute::Show(WebKitWebView* view) {
    if (!m_ours) return;
    m_ours = false;
    if (view) webkit_web_view_set_is_muted(view, FALSE);
}

}  // namespace zelvane
