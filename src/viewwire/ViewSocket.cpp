/*
 * Makes and uses the view channel's socket pair with plain POSIX calls. The pair is created
 * close-on-exec with only our end non-blocking, and the peer's identity comes from the kernel's
 * socket credentials. Sends loop over non-blocking writes, polling for room until one shared
 * deadline runs out.
 */
#include "viewwire/ViewSocket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace zelvane {

bool ViewSocketPair(int& ours, int& theirs) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return false;
    const int flags = ::fcntl(fds[0], F_GETFL);
    // Only our end becomes non-blocking; the host's end keeps blocking reads. On failure both ends
    // are closed so neither leaks.
    if (flags < 0 || ::fcntl(fds[0], F_SETFL, flags | O_NONBLOCK) != 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    ours = fds[0];
    theirs = fds[1];
    return true;
}

bool ViewPeerOf(int fd, pid_t& pid, uid_t& uid) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) {
        return false;
    }
    pid = cred.pid;
    uid = cred.uid;
    // A pid of zero or below is treated as no answer.
    return pid > 0;
}

bool WriteBounded(int fd, std::string_view bytes, int budget_ms) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(budget_ms);
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a vanished peer into an error instead of SIGPIPE; MSG_DONTWAIT keeps
        // the call from blocking whatever the descriptor's mode.
        ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            bytes.remove_prefix(static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        // All waits share one deadline, so many partial writes cannot stretch the total past
        // budget_ms; a poll that times out loops back and fails here.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) return false;
    }
    return true;
}

}  // namespace zelvane
