#include "common/Pump.h"

#include <glib.h>

#include <chrono>

#include "common/Patience.h"

namespace zelvane::testing {

bool PumpUntil(const std::function<bool()>& done, int timeout_ms) {
    const auto deadline =
        std::chrono::steady_clock::now() + Patient(std::chrono::milliseconds(timeout_ms));
    // A short timer wakes the loop so the condition is checked even when no
    // event arrives. Below every other priority: a loop iteration runs only the
    // most urgent sources that are ready, and a tick that is always ready
    // would starve the toolkit's redraws when the condition is slow to check.
    guint tick = g_timeout_add_full(
        G_PRIORITY_LOW, 5, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr,
        nullptr);
    bool ok = true;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            ok = false;
            break;
        }
        g_main_context_iteration(nullptr, TRUE);
    }
    g_source_remove(tick);
    return ok;
}

}  // namespace zelvane::testing
