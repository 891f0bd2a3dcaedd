#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

namespace zelvane {

// What a host started ahead of time is told to serve.
struct StandbyOrder {
    unsigned long game_socket = 0;
    std::string address;
};

// Gets `view`'s web engine processes going, then waits on the channel `fd`
// for "0x<socket id>\0<address>\0". Reads nothing past the order, which the
// channel's messages follow. Nothing when the channel ends first or the order
// is not of that form.
std::optional<StandbyOrder> WaitForOrder(WebKitWebView* view, int fd);

}  // namespace zelvane
