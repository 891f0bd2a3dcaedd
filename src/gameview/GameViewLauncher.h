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

// Starts the game view host for the game window whose socket is `window_xid`,
// on `address`: the host plugs its view into that socket.
// `module_dir` is the client's folder and ends in '/'. Shows nothing: the
// caller decides what the player sees of a failure. On success `channel`
// holds our end of the pair whose other end the host alone was given, and the
// host is reaped when it ends; then
// `on_exit` runs on the UI thread, whether or not the host ever connected.
// A host that is waiting (see PrestartGameView) is given the window and the
// address instead of a new one being started, and serves exactly as one
// started for them would.
GameViewLaunch LaunchGameView(const std::string& module_dir, unsigned long window_xid,
                              const std::string& address, ViewChannel& channel,
                              std::function<void()> on_exit = {});

// Starts one host ahead of time in the client folder `module_dir`, unless one
// is waiting already. Opening a game costs the host's start-up otherwise, and
// the player needs seconds to pick a server. Shows nothing on failure: the
// next LaunchGameView starts a host the usual way.
void PrestartGameView(const std::string& module_dir);

// Lets a waiting host go (it ends when its input closes).
void DropGameViewStandby();

// The waiting host's process id; 0 while none waits.
int GameViewStandbyPid();

}  // namespace zelvane
