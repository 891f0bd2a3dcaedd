/*
 * Fetches the process's shared session bus connection without blocking. GetSessionBus packs the
 * owner's watch and the callback into a BusRequest, and OnBus unpacks it and passes on the
 * connection, or null when there is no bus.
 */
#include "tray/SessionBus.h"

#include "base/CallbackData.h"

namespace zelvane {
namespace {

struct BusRequest {
    LifeToken::Watch owner;
    std::function<void(GObjectPtr<GDBusConnection>)> ready;
};

void OnBus(GObject*, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<BusRequest> request = CallbackData<BusRequest>::Take(data);
    GError* error = nullptr;
    auto connection = GObjectPtr<GDBusConnection>::Adopt(g_bus_get_finish(result, &error));
    if (error) g_error_free(error);
    // An ended owner gets nothing, and the adopted connection reference is dropped on return.
    if (!request->owner) return;
    // A session bus that goes away must not end the game with it.
    if (connection) g_dbus_connection_set_exit_on_close(connection.get(), FALSE);
    request->ready(std::move(connection));
}

}  // namespace

void GetSessionBus(LifeToken::Watch owner, std::function<void(GObjectPtr<GDBusConnection>)> ready) {
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, &OnBus,
              CallbackData<BusRequest>::Give(std::move(owner), std::move(ready)));
}

}  // namespace zelvane
