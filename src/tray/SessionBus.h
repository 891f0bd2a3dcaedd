#pragma once

#include <gio/gio.h>

#include <functional>

#include "base/GObjectPtr.h"
#include "base/LifeToken.h"

namespace zelvane {

// Asks for the process's shared session bus connection without waiting.
// `ready` runs from the thread's default main context with the connection, or
// with none where there is no session bus, unless the token behind `owner` has
// ended by then. The request is never cancelled: that would cancel the
// connection's making for every other user of it in the process.
void GetSessionBus(LifeToken::Watch owner, std::function<void(GObjectPtr<GDBusConnection>)> ready);

}  // namespace zelvane
