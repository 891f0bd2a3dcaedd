#include "ForkedPeer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "viewwire/ViewSocket.h"

namespace zelvane::testing {
namespace {

// Reads into `buffer` until `size` bytes or the end; -1 on a timeout.
ssize_t ReadFor(int fd, char* buffer, size_t size) {
    size_t got = 0;
    while (got < size) {
        pollfd p{fd, POLLIN, 0};
        int ready = ::poll(&p, 1, 10000);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return -1;
        ssize_t n = ::read(fd, buffer + got, size - got);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

[[noreturn]] void RunPeer(const char* name, size_t name_size, const char* send, size_t send_size,
                          const char* expect, size_t expect_size, bool stall, int start_fd) {
    // Like an exec'd program, keep none of the test's descriptors: a copy of
    // the channel's listening socket would keep it listening.
    if (start_fd >= 3) {
        ::close_range(3, static_cast<unsigned>(start_fd) - 1, 0);
        ::close_range(static_cast<unsigned>(start_fd) + 1, ~0u, 0);
    } else {
        ::close_range(3, ~0u, 0);
    }
    char go;
    if (start_fd >= 0 && ReadFor(start_fd, &go, 1) != 1) ::_exit(kPeerTimedOut);
    int fd = ConnectViewSocket(std::string_view(name, name_size));
    if (fd < 0) ::_exit(kPeerNoConnect);
    // A peer that is refused may be hung up on before it writes; that is not
    // its failure.
    if (send_size > 0) (void)::send(fd, send, send_size, MSG_NOSIGNAL);
    if (stall) {
        for (;;) ::pause();
    }
    char buffer[256];
    if (expect_size == 0) {
        // Hung up on: the read ends without data.
        ssize_t n = ReadFor(fd, buffer, 1);
        ::_exit(n < 0 ? kPeerTimedOut : n == 0 ? kPeerDone : kPeerOther);
    }
    if (expect_size > sizeof buffer) ::_exit(kPeerOther);
    ssize_t n = ReadFor(fd, buffer, expect_size);
    if (n < 0) ::_exit(kPeerTimedOut);
    bool same =
        static_cast<size_t>(n) == expect_size && std::memcmp(buffer, expect, expect_size) == 0;
    ::_exit(same ? kPeerDone : kPeerOther);
}

}  // namespace

pid_t ForkPeer(const std::string& name, const PeerScript& script) {
    pid_t pid = ::fork();
    if (pid == 0) {
        RunPeer(name.data(), name.size(), script.send.data(), script.send.size(),
                script.expect.data(), script.expect.size(), script.stall, script.start_fd);
    }
    return pid;
}

}  // namespace zelvane::testing
