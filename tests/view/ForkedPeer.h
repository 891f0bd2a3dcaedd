#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace zelvane::testing {

// What a peer process does once connected to a view channel.
struct PeerScript {
    std::string send;    // bytes written right after connecting
    std::string expect;  // bytes it then waits to read; empty: wait for the hang-up
    bool stall = false;  // neither reads nor ends: a host that stopped reading
};

// Exit codes of a peer.
inline constexpr int kPeerDone = 0;      // read `expect`, or was hung up on
inline constexpr int kPeerTimedOut = 3;  // neither within ten seconds
inline constexpr int kPeerOther = 4;     // read something else

// A process other than the test on the channel end `fd`, which the test
// closes on its side after the fork: a forked child that only makes system
// calls, so it is safe to fork from the threaded test.
pid_t ForkPeer(int fd, const PeerScript& script);

// Another process that holds abstract Unix socket names, listening on each,
// until the object goes.
class NameSquatter {
public:
    explicit NameSquatter(const std::vector<std::string>& names);
    ~NameSquatter();
    NameSquatter(const NameSquatter&) = delete;
    NameSquatter& operator=(const NameSquatter&) = delete;

    // Every name was free, and is held now.
    bool holds_all() const { return m_holdsAll; }

private:
    pid_t m_pid = -1;
    int m_release = -1;
    bool m_holdsAll = false;
};

}  // namespace zelvane::testing
