#pragma once

#include <sys/types.h>

#include <string>

namespace zelvane::testing {

// What a peer process does once connected to a view channel.
struct PeerScript {
    std::string send;    // bytes written right after connecting
    std::string expect;  // bytes it then waits to read; empty: wait for the hang-up
    bool stall = false;  // neither reads nor ends: a host that stopped reading
    int start_fd = -1;   // when set, connects only once a byte can be read here
};

// Exit codes of a peer.
inline constexpr int kPeerDone = 0;       // read `expect`, or was hung up on
inline constexpr int kPeerNoConnect = 2;  // nobody listened
inline constexpr int kPeerTimedOut = 3;   // neither within ten seconds
inline constexpr int kPeerOther = 4;      // read something else

// A process other than the test connecting to the channel named `name`: a
// forked child that only makes system calls, so it is safe to fork from the
// threaded test.
pid_t ForkPeer(const std::string& name, const PeerScript& script);

}  // namespace zelvane::testing
