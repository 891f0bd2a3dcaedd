#include "browser/ServiceStatus.h"

#include "base/Text.h"

namespace zelvane {

// Parses one "agent|state|signature" text into a new strip status, working on a copy of the
// current one so that fields the text does not set carry over.
ServiceStatusUpdate UpdateServiceStatus(ServiceStatus current, std::string_view text) {
    ServiceStatusUpdate update{std::move(current), false, {}};
    const size_t first = text.find('|');
    if (first == std::string_view::npos) return update;
    ServiceStatus& s = update.status;

    const std::string_view agent = text.substr(0, first);
    // A name containing "undefined" counts as no agent, and no name is reported.
    const bool unnamed = agent.find("undefined") != std::string_view::npos;
    const std::string name = OutsideText(agent, kMaxAgentChars);
    s.status = unnamed ? "客服不在线" : name;
    if (!unnamed) update.agent = name;

    const size_t second = text.find('|', first + 1);
    const std::string_view state = second == std::string_view::npos
                                       ? std::string_view{}
                                       : text.substr(first + 1, second - first - 1);
    if (!state.starts_with("在线")) {
        s.status += "[离线]";
        update.agent_offline = true;
        return update;
    }
    s.status = "我正在和[" + s.status + "]聊天";

    // Reached only with a second bar, since an empty state has already returned; "A|在线|sig" gives
    // signature "sig".
    std::string_view signature = text.substr(second + 1);
    signature = signature.substr(0, signature.find('|'));
    // A signature containing a space leaves the previous one in place.
    if (signature.find(' ') == std::string_view::npos) {
        s.signature = OutsideText(signature, kMaxSignatureChars);
    }
    return update;
}

}  // namespace zelvane
