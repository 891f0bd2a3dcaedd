#pragma once

#include <string>
#include <vector>

#include "browser/CJSDispatch.h"

namespace zelvane {

// The largest payload a page may hand the bridge. The longest honest call is
// a game or pay address with its query and a server name, a few kilobytes at
// most; sixty-four keeps room for any of them and keeps a page from making the
// client parse and copy megabytes on its user-interface thread.
inline constexpr size_t kMaxBridgePayload = 64 * 1024;

// One call of `window.external` as the page's bridge script hands it over: a
// JSON object {"o": origin, "m": method, "t": from the top frame, "a": [args]}.
// Anything else in the payload, a payload that is not such an object, or one
// over kMaxBridgePayload, gives an empty call, which no method answers. Every
// string of the call is valid UTF-8: JSON lets a page write a lone surrogate
// ("\uD800"), which becomes U+FFFD here before any window sees it.
struct BridgeCall {
    std::string origin;
    std::string name;
    bool main_frame = false;
    std::vector<CJSDispatch::Arg> args;
};

BridgeCall DecodeBridgeCall(const char* payload);

// The reply the bridge script turns back into a return value or an exception.
std::string EncodeBridgeReply(const CJSDispatch::Result& result);

// `text` as a JSON string literal.
std::string JsonString(const std::string& text);

}  // namespace zelvane
