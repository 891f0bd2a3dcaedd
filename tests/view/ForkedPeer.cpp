#include "ForkedPeer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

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

// Keeps only `keep` of the test's descriptors past the standard three, as an
// exec'd program would: a copy of the test's end would keep the channel open.
void CloseAllBut(int keep) {
    if (keep > 3) ::close_range(3, static_cast<unsigned>(keep) - 1, 0);
    ::close_range(static_cast<unsigned>(keep) + 1, ~0u, 0);
}

[[noreturn]] void RunPeer(int fd, const char* send, size_t send_size, const char* expect,
                          size_t expect_size, bool stall) {
    CloseAllBut(fd);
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

pid_t ForkPeer(int fd, const PeerScript& script) {
    pid_t pid = ::fork();
    if (pid == 0) {
        RunPeer(fd, script.send.data(), script.send.size(), script.expect.data(),
                script.expect.size(), script.stall);
    }
    return pid;
}

NameSquatter::NameSquatter(const std::vector<std::string>& names) {
    // The addresses are made before the fork: the child only makes calls.
    std::vector<sockaddr_un> addresses;
    std::vector<socklen_t> sizes;
    for (const std::string& name : names) {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        if (name.size() + 1 > sizeof addr.sun_path) return;
        std::memcpy(addr.sun_path + 1, name.data(), name.size());
        addresses.push_back(addr);
        sizes.push_back(static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size()));
    }
    int ready[2], release[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return;
    if (::pipe2(release, O_CLOEXEC) != 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return;
    }
    m_pid = ::fork();
    if (m_pid == 0) {
        // Nothing of the test's but the two pipe ends.
        const int keep_low = std::min(ready[1], release[0]);
        const int keep_high = std::max(ready[1], release[0]);
        if (keep_low > 3) ::close_range(3, static_cast<unsigned>(keep_low) - 1, 0);
        if (keep_high > keep_low + 1) {
            ::close_range(static_cast<unsigned>(keep_low) + 1, static_cast<unsigned>(keep_high) - 1,
                          0);
        }
        ::close_range(static_cast<unsigned>(keep_high) + 1, ~0u, 0);
        char held = 1;
        for (size_t i = 0; i < addresses.size(); ++i) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addresses[i]), sizes[i]) != 0 ||
                ::listen(fd, 4) != 0) {
                held = 0;
            }
        }
        (void)!::write(ready[1], &held, 1);
        char c;
        // Until the test lets go, or ends.
        while (::read(release[0], &c, 1) < 0 && errno == EINTR) {
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    m_release = release[1];
    char held = 0;
    m_holdsAll = m_pid > 0 && ReadFor(ready[0], &held, 1) == 1 && held == 1;
    ::close(ready[0]);
}

NameSquatter::~NameSquatter() {
    if (m_release >= 0) ::close(m_release);
    if (m_pid > 0) {
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

}  // namespace zelvane::testing
