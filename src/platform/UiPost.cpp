#include "platform/UiPost.h"

#include <glib.h>

namespace zelvane {
namespace {

struct Pending {
    std::weak_ptr<bool> alive;
    std::function<void()> call;
};

gboolean RunPending(gpointer data) {
    auto* pending = static_cast<Pending*>(data);
    if (auto alive = pending->alive.lock(); alive && *alive) pending->call();
    return G_SOURCE_REMOVE;
}

void FreePending(gpointer data) {
    delete static_cast<Pending*>(data);
}

}  // namespace

PostTarget::PostTarget() : m_alive(std::make_shared<bool>(true)) {}

PostTarget::~PostTarget() {
    *m_alive = false;
}

void PostTarget::Post(std::function<void()> call) const {
    // One idle source per call at the same priority keeps the calls in order.
    g_idle_add_full(G_PRIORITY_DEFAULT, &RunPending, new Pending{m_alive, std::move(call)},
                    &FreePending);
}

}  // namespace zelvane
