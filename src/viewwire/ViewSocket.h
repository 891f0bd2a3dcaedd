#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace zelvane {

// Thin POSIX pieces of the view channel: abstract Unix stream sockets that
// vanish with their owner, so a crashed client leaves nothing to clean up.
// Every descriptor is non-blocking and closed on exec.

// Listens on the abstract name; -1 when the name is too long or taken.
int ListenViewSocket(std::string_view name);

// Connects to the abstract name; -1 when nobody listens there.
int ConnectViewSocket(std::string_view name);

// The process at the other end of a connected socket, as the kernel saw it
// connect (SO_PEERCRED). False when the kernel cannot tell.
bool ViewPeerOf(int fd, pid_t& pid, uid_t& uid);

// Writes all of `bytes`, waiting for room at most `budget_ms` in total. False
// when the peer is gone or did not take the bytes in time; what was written
// of them is lost then and the caller drops the connection.
bool WriteBounded(int fd, std::string_view bytes, int budget_ms);

}  // namespace zelvane
