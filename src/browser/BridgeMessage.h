#pragma once

#include <string>
#include <vector>

#include "browser/CJSDispatch.h"

namespace zelvane {

// One call of `window.external` as the page's bridge script hands it over: a
// JSON object {"o": origin, "m": method, "t": from the top frame, "a": [args]}.
// Anything else in the payload, or a payload that is not such an object, gives
// an empty call, which no method answers.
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
