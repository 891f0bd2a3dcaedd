#include "service/ServiceNotify.h"

#include <mutex>

#include "service/ServiceText.h"

namespace zelvane {
namespace {

struct Relay {
    std::mutex mutex;
    ServiceNotifications::Receiver receiver;
    uint64_t attachment = 0;
};

// Never destroyed: the plug-in's threads may still call in while the process
// runs its exit handlers, before the plug-in's own end has stopped them. A
// union member is destroyed only by hand, and this one never is.
struct ForeverRelay {
    ForeverRelay() : relay() {}
    ~ForeverRelay() {}
    union {
        Relay relay;
    };
};

Relay& TheRelay() {
    static ForeverRelay forever;
    return forever.relay;
}

}  // namespace

uint64_t ServiceNotifications::Attach(Receiver receiver) {
    Relay& relay = TheRelay();
    std::lock_guard lock(relay.mutex);
    relay.receiver = std::move(receiver);
    return ++relay.attachment;
}

void ServiceNotifications::Detach(uint64_t attachment) {
    Relay& relay = TheRelay();
    std::lock_guard lock(relay.mutex);
    if (attachment == relay.attachment) relay.receiver = nullptr;
}

}  // namespace zelvane

extern "C" int OnServiceNotify(const char* utf8_text) {
    // The plug-in's text is its own: copied before anything else happens, and
    // no more of it than a link can take.
    std::string text = zelvane::CopyPluginText(utf8_text);
    zelvane::Relay& relay = zelvane::TheRelay();
    std::lock_guard lock(relay.mutex);
    if (!relay.receiver) return 0;
    relay.receiver(std::move(text));
    return 1;
}
