#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The callback the client hands the plug-in through ongetlok. Runs on the
// plug-in's threads: copies the text (at most kPluginTextBytes of it) and
// hands it to the attached receiver;
// 0 when there is none (no game window), and the text is dropped.
extern "C" int OnServiceNotify(const char* utf8_text);

namespace zelvane {

// Where OnServiceNotify delivers. One receiver at a time, the game window's;
// it must only queue the text for its own thread. Detach waits for a delivery
// under way, so once it returns the receiver is never called again.
class ServiceNotifications {
public:
    using Receiver = std::function<void(std::string text)>;
    // Replaces any receiver; the number identifies this attachment.
    static uint64_t Attach(Receiver receiver);
    // Removes the receiver if it is still the one of `attachment`.
    static void Detach(uint64_t attachment);
};

}  // namespace zelvane
