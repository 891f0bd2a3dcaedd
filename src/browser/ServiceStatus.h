#pragma once

#include <string>
#include <string_view>

namespace zelvane {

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
// second "|"; without one it is empty, which reads as off line.
ServiceStatusUpdate UpdateServiceStatus(ServiceStatus current, std::string_view text);

}  // namespace zelvane
