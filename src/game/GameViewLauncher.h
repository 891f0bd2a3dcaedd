#pragma once

#include <string>

namespace Gtk {
class Window;
}

namespace zelvane {

class ViewChannel;

// The game view host's file name beside the client's executable.
inline constexpr const char* kGameViewHostName = "trobelix";

// Starts the game view host for the game window `window_xid` on `address`.
// `module_dir` is the client's folder and ends in '/'. Shows "程序数据破坏"
// over `owner` when the host file is missing; any other failure is quiet.
// On success `channel` listens for that host alone, and the host is reaped
// when it ends.
bool LaunchGameView(const std::string& module_dir, unsigned long window_xid,
                    const std::string& address, ViewChannel& channel, Gtk::Window* owner);

}  // namespace zelvane
