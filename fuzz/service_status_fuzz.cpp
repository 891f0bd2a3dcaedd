// The chat page's status text, any bytes at all: a text without a bar leaves
// the strip as it was; otherwise the line names the agent field (or says the
// agent is away), the result does not hang on what the strip said before, a
// signature is either the one kept or the text's own field, and whatever the
// strip takes is valid UTF-8 and within its limits.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/Text.h"
#include "browser/ServiceStatus.h"

namespace {

constexpr std::string_view kAway = "客服不在线";
constexpr std::string_view kOffline = "[离线]";

bool Same(const zelvane::ServiceStatus& a, const zelvane::ServiceStatus& b) {
    return a.status == b.status && a.signature == b.signature;
}

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const zelvane::ServiceStatus fresh;
    const zelvane::ServiceStatus earlier{"我正在和[阿青]聊天", "earlier-signature"};
    const zelvane::ServiceStatusUpdate a = zelvane::UpdateServiceStatus(fresh, text);
    const zelvane::ServiceStatusUpdate b = zelvane::UpdateServiceStatus(earlier, text);

    const size_t first = text.find('|');
    if (first == std::string_view::npos) {
        Check(Same(a.status, fresh) && Same(b.status, earlier));
        Check(!a.agent_offline && !b.agent_offline);
        return 0;
    }

    // The line is the text's alone: two strips that said different things
    // say the same once the text arrives.
    Check(a.status.status == b.status.status && a.agent_offline == b.agent_offline);
    const std::string& line = a.status.status;
    Check(zelvane::IsValidUtf8(line) && zelvane::IsValidUtf8(a.agent));
    Check(zelvane::IsValidUtf8(a.status.signature));

    // The agent field, made valid and cut, or the away text in its place, is
    // on the line.
    const std::string_view agent = text.substr(0, first);
    const bool away = agent.find("undefined") != std::string_view::npos;
    const std::string shown = zelvane::OutsideText(agent, zelvane::kMaxAgentChars);
    Check(line.find(away ? std::string(kAway) : shown) != std::string::npos);
    Check(a.agent == (away ? std::string() : shown));

    // Off line and only off line, the line ends with the off-line mark and
    // the signature is the one kept.
    Check(a.agent_offline == line.ends_with(kOffline));
    if (a.agent_offline) {
        Check(a.status.signature == fresh.signature && b.status.signature == earlier.signature);
        return 0;
    }

    // On line: a new signature is the whole field after the state, free of
    // spaces, made valid and cut, and both strips take the same one.
    const size_t second = text.find('|', first + 1);
    Check(second != std::string_view::npos);
    Check(text.substr(first + 1, second - first - 1).starts_with("在线"));
    const bool replaced =
        a.status.signature != fresh.signature || b.status.signature != earlier.signature;
    if (replaced) {
        const std::string& signature = a.status.signature;
        Check(signature == b.status.signature);
        Check(signature.find(' ') == std::string::npos);
        std::string_view field = text.substr(second + 1);
        field = field.substr(0, field.find('|'));
        Check(field.find(' ') == std::string_view::npos);
        Check(signature == zelvane::OutsideText(field, zelvane::kMaxSignatureChars));
    }
    return 0;
}
