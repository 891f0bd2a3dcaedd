// A page's call of window.external as it reaches the client, any bytes at all:
// decoding never fails, every text a window is handed is valid UTF-8, a reply
// is always well-formed JSON, and a page of an origin the window does not
// trust never gets a command through.
#include <json-glib/json-glib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "browser/BridgeMessage.h"
#include "browser/CJSDispatch.h"

namespace {

constexpr std::string_view kTrusted = "http://127.0.0.1:18470";

void MustBeUtf8(const std::string& text) {
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) std::abort();
}

// Counts the commands that got through.
struct Recorder {
    int calls = 0;
    void Took(const zelvane::PageCommand& command) {
        MustBeUtf8(command.parameter);
        ++calls;
    }
};

bool IsJson(const std::string& text) {
    JsonParser* parser = json_parser_new();
    const bool ok = json_parser_load_from_data(parser, text.c_str(), -1, nullptr);
    g_object_unref(parser);
    return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string payload(reinterpret_cast<const char*>(data), size);
    const zelvane::BridgeCall call = zelvane::DecodeBridgeCall(payload.c_str());
    MustBeUtf8(call.origin);
    MustBeUtf8(call.name);
    for (const auto& arg : call.args) {
        if (arg) MustBeUtf8(*arg);
    }

    Recorder owner;
    zelvane::CJSDispatch external(
        [&owner](const zelvane::PageCommand& command) { owner.Took(command); },
        [](std::string_view origin) { return origin == kTrusted; });
    const zelvane::CJSDispatch::Result result = external.Call(call.name, call.args, call.origin);
    if (call.origin != kTrusted && owner.calls != 0) std::abort();
    if (owner.calls > 1) std::abort();
    if (!IsJson(zelvane::EncodeBridgeReply(result))) std::abort();
    return 0;
}
