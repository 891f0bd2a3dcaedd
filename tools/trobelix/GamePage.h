#pragma once

#include <string>
#include <string_view>

namespace zelvane {

// Whether the host loads `address` at all: only http and https addresses, so
// that a game address can never open local files, run script in the view or
// bring its own content along.
bool IsWebAddress(std::string_view address);

// `text` made safe to stand in an HTML page, in text or in a quoted attribute.
std::string HtmlEscape(std::string_view text);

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
};

// The host's own page for the game address `address`, in the skin's colours
// and in Chinese.
std::string GameErrorPage(GamePageFault fault, std::string_view address);

}  // namespace zelvane
