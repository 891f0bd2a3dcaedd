/*
 * Builds the client's bridge scripts and no-scroll style sheet once and attaches them to each
 * view's content manager. The constructor fills the scripts' placeholders: %CALL% and %REPLY%
 * become the bridge event names, %MARKER% in the carrier becomes this run's marker as a JSON
 * string literal, and %NAME% in the paint script becomes the painted message's name. AddTo always
 * adds the carrier and page scripts and the other two only on request.
 */
#include "browser/BridgeContent.h"

#include "browser/BridgeMessage.h"
#include "browser/BridgeScripts.h"

namespace zelvane {
namespace {

// Added at user level to the top frame alone, so frames inside the page keep their scroll bars.
constexpr const char* kNoScrollStyle = "html, body { overflow: hidden !important; }";

// The search resumes past the inserted text, so a `with` that contains `what` is not replaced
// again.
std::string ReplaceAll(std::string text, std::string_view what, const std::string& with) {
    for (size_t pos = text.find(what); pos != std::string::npos;
         pos = text.find(what, pos + with.size())) {
        text.replace(pos, what.size(), with);
    }
    return text;
}

std::string NameEvents(std::string script) {
    return ReplaceAll(ReplaceAll(std::move(script), "%CALL%", kBridgeCallEvent), "%REPLY%",
                      kBridgeReplyEvent);
}

}  // namespace

BridgeContent::BridgeContent() {
    // A fresh random UUID per instance; its copy lives on in m_marker and the buffer is freed at
    // once.
    gchar* nonce = g_uuid_string_random();
    m_marker = std::string("zelvane-bridge:") + nonce;
    g_free(nonce);

    // The carrier and the paint script run in kBridgeWorld, the page script in the page's own
    // world, so only the isolated world's code ever holds the marker.
    m_carrier = webkit_user_script_new_for_world(
        NameEvents(ReplaceAll(kCarrierBridgeScript, "%MARKER%", JsonString(m_marker))).c_str(),
        WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
        kBridgeWorld, nullptr, nullptr);
    m_page = webkit_user_script_new(NameEvents(kPageBridgeScript).c_str(),
                                    WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    // The main frame's own paint is what the player waits for.
    m_painted = webkit_user_script_new_for_world(
        ReplaceAll(kPaintedScript, "%NAME%", kPaintedMessage).c_str(),
        WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
        kBridgeWorld, nullptr, nullptr);
    m_noScroll = webkit_user_style_sheet_new(kNoScrollStyle, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                             WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
}

BridgeContent::~BridgeContent() {
    webkit_user_style_sheet_unref(m_noScroll);
    webkit_user_script_unref(m_painted);
    webkit_user_script_unref(m_page);
    webkit_user_script_unref(m_carrier);
}

void BridgeContent::AddTo(WebKitUserContentManager* content, bool painted, bool no_scroll) const {
    webkit_user_content_manager_add_script(content, m_carrier);
    webkit_user_content_manager_add_script(content, m_page);
    if (painted) {
        // The handler is registered in the same world the paint script runs in, the world whose
        // messages it receives.
        webkit_user_content_manager_register_script_message_handler_in_world(
            content, kPaintedMessage, kBridgeWorld);
        webkit_user_content_manager_add_script(content, m_painted);
    }
    if (no_scroll) webkit_user_content_manager_add_style_sheet(content, m_noScroll);
}

}  // namespace zelvane
