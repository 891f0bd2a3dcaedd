#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace zelvane {

// Thin POSIX pieces of the view channel. The channel is a connected pair of
// Unix stream sockets that the game window makes and whose one end it hands
// to the host it starts: nothing is bound under a name, so no other process
// can find the channel, take its place or listen in.

// Makes the pair. `ours` is non-blocking and closed on exec; `theirs` is
// closed on exec too, and the spawn makes it the host's standard input, which
// clears that. False when the system has no descriptors to give.
bool ViewSocketPair(int& ours, int& theirs);

// The process at the other end of a connected socket, as the kernel saw it
// connect (SO_PEERCRED). False when the kernel cannot tell.
bool ViewPeerOf(int fd, pid_t& pid, uid_t& uid);

// Writes all of `bytes`, waiting for room at most `budget_ms` in total. False
// when the peer is gone or did not take the bytes in time; what was written
// of them is lost then and the caller drops the connection.
bool WriteBounded(int fd, std::string_view bytes, int budget_ms);

}  // namespace zelvane
