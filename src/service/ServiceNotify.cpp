#include "service/ServiceNotify.h"

#include <mutex>

namespace zelvane {
namespace {

std::mutex g_mutex;
ServiceNotifications::Receiver g_receiver;
uint64_t g_attachment = 0;

}  // namespace

uint64_t ServiceNotifications::Attach(Receiver receiver) {
    std::lock_guard lock(g_mutex);
    g_receiver = std::move(receiver);
    return ++g_attachment;
}

void ServiceNotifications::Detach(uint64_t attachment) {
    std::lock_guard lock(g_mutex);
    if (attachment == g_attachment) g_receiver = nullptr;
}

}  // namespace zelvane

extern "C" int OnServiceNotify(const char* utf8_text) {
    // The plug-in's text is its own: copied before anything else happens.
    std::string text(utf8_text ? utf8_text : "");
    std::lock_guard lock(zelvane::g_mutex);
    if (!zelvane::g_receiver) return 0;
    zelvane::g_receiver(std::move(text));
    return 1;
}
