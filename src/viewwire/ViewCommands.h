#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvane {

// The commands the game window and the game view host exchange over the view
// channel. The first two keep the numbers of the copy-data messages the game
// view host has always understood. The host reports no window of its own: it
// makes its plug for the socket it is given, which takes the plug in by
// itself.
inline constexpr uint32_t VIEW_CMD_REFRESH = 1002;    // game window to host: reload the page (F9)
inline constexpr uint32_t VIEW_CMD_MAXIMIZED = 1003;  // game window to host: first maximise
// Game window to host: close the page and end. Stands in for the window
// close the game window sent to the host's window.
inline constexpr uint32_t VIEW_CMD_CLOSE = 1010;
// The clear-cache button's pass. Game window to host: hand the allocator's
// free memory back to the system.
inline constexpr uint32_t VIEW_CMD_TRIM_MEMORY = 1020;
// Game window to host: clear every kind of website data but cookies. The
// host answers VIEW_CMD_WEB_DATA_CLEARED with the same text once its engine
// is done.
inline constexpr uint32_t VIEW_CMD_CLEAR_WEB_DATA = 1021;
inline constexpr uint32_t VIEW_CMD_WEB_DATA_CLEARED = 1022;
// Game window to host: the player's portal cookies, as lines of the Netscape
// cookie-file format with the SameSite field (possibly none). The host loads
// the game page only once it has them, so the page starts in the portal's
// session. A portal may set more cookies than one message holds: then every
// batch but the last goes as VIEW_CMD_COOKIES_MORE, and VIEW_CMD_COOKIES ends
// the set (see CookieBatches).
inline constexpr uint32_t VIEW_CMD_COOKIES = 1023;
inline constexpr uint32_t VIEW_CMD_COOKIES_MORE = 1024;
// Host to game window: the game page's web process ended. "retrying" when the
// host loads the page again by itself, "stopped" when it crashed too often of
// late and waits for the player's "重试" or F9.
inline constexpr uint32_t VIEW_CMD_PAGE_STOPPED = 1025;
// Game window to host: the boss key hid the game window, or showed it again.
// Hidden, the page is muted (unless the player had muted it already) and
// sees itself hidden, so a game that pauses while no one looks pauses; shown,
// both are undone. A plug hears nothing of its socket being unmapped, so the
// page would otherwise go on playing and drawing unseen.
inline constexpr uint32_t VIEW_CMD_HIDE_PAGE = 1026;
inline constexpr uint32_t VIEW_CMD_SHOW_PAGE = 1027;
// Host to game window: the game page's sound, on every change, as
// "<muted>,<playing>" with 0 or 1 for each (WebKit's is-muted and
// is-playing-audio).
inline constexpr uint32_t VIEW_CMD_PAGE_AUDIO = 1028;

// Cuts cookie lines into the texts of the messages that carry them: whole
// lines only, each text at most `cap` bytes, in order, and always at least
// one (the last, possibly empty, ends the set). A single line longer than the
// cap cannot be carried and is left out; no engine keeps a cookie that large.
std::vector<std::string> CookieBatches(std::string_view lines, size_t cap);

// The game window's socket id as the host's first argument: "0x" and
// lowercase hex without leading zeros.
std::string FormatWindowArg(unsigned long window_xid);

// The host's reading of that argument: exactly "0x" and one to eight hex
// digits naming a non-zero id; anything else gives none.
std::optional<unsigned long> ParseWindowArg(std::string_view arg);

}  // namespace zelvane
