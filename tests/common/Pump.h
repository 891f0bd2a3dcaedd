#pragma once

#include <functional>

namespace zelvane::testing {

// Runs this thread's default main loop until `done` holds or a time-out
// passes: `timeout_ms` given Patience() times over (Patience.h); false on
// time-out. Tests wait for what they expect through this, never for
// a fixed time.
bool PumpUntil(const std::function<bool()>& done, int timeout_ms = 5000);

}  // namespace zelvane::testing
