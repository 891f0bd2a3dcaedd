#pragma once

#include <string>
#include <string_view>

// The host loads a game address only when IsWebAddress holds: never local
// files, script in the view, or content the address brings along.
#include "hostshare/ErrorPage.h"

namespace zelvane {

// "host" or "host:port" of an http or https address; empty for anything else.
std::string ServerOf(std::string_view address);

// What the host shows in place of the game page.
enum class GamePageFault {
    // The game server could not be reached. The page names the server and
    // offers "重试", a link to the game address, which loads it again.
    kUnreachable,
    // The address is not one the host loads (IsWebAddress). The page shows
    // the start of the address.
    kRefusedAddress,
    // The page's web process ended. The page says whether the host loads the
    // game again by itself, and offers "重试" either way.
    kCrashed,
    kCrashedTooOften,
};

// The host's own page for the game address `address`, in the skin's colours
// and in Chinese.
std::string GameErrorPage(GamePageFault fault, std::string_view address);

}  // namespace zelvane
