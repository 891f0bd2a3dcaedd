#pragma once

#include <functional>
#include <string>

#include "hostshare/HostStart.h"

namespace zelvane {

class ViewChannel;

// The game view host's file name beside the client's executable.
inline constexpr const char* kGameViewHostName = "trobelix";

// How a start of the game view host went.
struct GameViewLaunch {
    enum class Outcome {
        kStarted,
        kHostMissing,  // nothing at the host's path: a broken installation
        kSpawnFailed,  // the host is there but would not start
    };
    Outcome outcome = Outcome::kStarted;
    // What the system said, for the spawn failure.
    std::string error;

    explicit operator bool() const { return outcome == Outcome::kStarted; }
};

// One game view host started ahead of time, waiting for a game window:
// opening a game costs the host's start-up otherwise, and the player needs
// seconds to pick a server. The application owns it and hands it to the game
// windows it makes; on the UI thread only. Letting it go (or its end) lets a
// waiting host go: it ends when its input closes.
class GameViewStandby {
public:
    // `module_dir` is the client's folder and ends in '/'.
    explicit GameViewStandby(std::string module_dir);
    ~GameViewStandby();
    GameViewStandby(const GameViewStandby&) = delete;
    GameViewStandby& operator=(const GameViewStandby&) = delete;

    const std::string& module_dir() const { return m_moduleDir; }
    // Starts one host, unless one is waiting already. Shows nothing on
    // failure: the next LaunchGameView starts a host the usual way.
    void Start();
    void Drop();
    // The waiting host's process id; 0 while none waits.
    int pid() const { return m_pid; }

    // Hands the waiting host its game window and address; its pid, or 0
    // when none waits or it is gone. Its order socket is its channel from
    // then on: `channel_fd` takes our end.
    int Take(unsigned long window_xid, const std::string& address, std::function<void()> on_exit,
             int& channel_fd);

    struct Exit;

private:
    std::string m_moduleDir;
    int m_pid = 0;
    int m_orderFd = -1;      // our end of the host's standard input
    Exit* m_exit = nullptr;  // owned by the host's child watch
};

// Starts the game view host for the game window whose socket is `window_xid`,
// on `address`: the host plugs its view into that socket.
// `module_dir` is the client's folder and ends in '/'. Shows nothing: the
// caller decides what the player sees of a failure. On success `channel`
// holds our end of the pair whose other end the host alone was given, and the
// host is reaped when it ends; then
// `on_exit` runs on the UI thread, whether or not the host ever connected.
// A host waiting in `standby` (when given, and of the same folder) is given
// the window and the address instead of a new one being started, and serves
// exactly as one started for them would.
GameViewLaunch LaunchGameView(const std::string& module_dir, unsigned long window_xid,
                              const std::string& address, ViewChannel& channel,
                              std::function<void()> on_exit = {},
                              GameViewStandby* standby = nullptr);

}  // namespace zelvane
