#include "platform/UiPost.h"

#include <glib.h>

#include "base/CallbackData.h"

namespace zelvane {
namespace {

struct Pending {
    LifeToken::Watch owner;
    std::function<void()> call;
};

gboolean RunPending(gpointer data) {
    auto* pending = static_cast<Pending*>(data);
    if (pending->owner) pending->call();
    return G_SOURCE_REMOVE;
}

}  // namespace

void PostTarget::Post(std::function<void()> call) const {
    // One idle source per call at the same priority keeps the calls in order.
    g_idle_add_full(G_PRIORITY_DEFAULT, &RunPending,
                    CallbackData<Pending>::Give(m_life.watch(), std::move(call)),
                    &CallbackData<Pending>::Free);
}

}  // namespace zelvane
