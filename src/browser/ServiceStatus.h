#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zelvane {

// An agent's name is a nickname of a few characters; the strip shows some
// forty before its close button, around the name's frame text. A longer name
// from the page is cut, so no page can make the strip (or the notification
// that names the agent) lay out megabytes of text.
inline constexpr size_t kMaxAgentChars = 32;
// Kept, never drawn; cut all the same, since nothing bounds what a page sends.
inline constexpr size_t kMaxSignatureChars = 64;

// What the chat window's strip says about the agent.
struct ServiceStatus {
    std::string status = "连接客服中...";
    // Kept, never drawn: nothing on the strip has room for it.
    std::string signature = "个性签名";
};

// The result of one status text from the chat page.
struct ServiceStatusUpdate {
    ServiceStatus status;
    // The page reported the agent off line: the service button stops blinking.
    bool agent_offline = false;
    // The agent's name, when the page gave one.
    std::string agent = {};
};

// UpdateServiceStatus: applies the page's "agent|state|signature" text to
// `current`. A text without "|" changes nothing. The state field ends at the
// second "|"; without one it is empty, which reads as off line. The agent's
// name and the signature are cut to their limits above.
ServiceStatusUpdate UpdateServiceStatus(ServiceStatus current, std::string_view text);

}  // namespace zelvane
