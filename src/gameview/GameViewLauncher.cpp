#include "gameview/GameViewLauncher.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/CallbackData.h"
#include "gameview/ViewChannel.h"
#include "viewwire/ViewCommands.h"
#include "viewwire/ViewSocket.h"

namespace zelvane {
namespace {

// Anything at the path counts, a folder too: only a missing host is the
// broken-installation message; a host that will not start is a quiet failure.
bool PathExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

void ReapHost(GPid pid, gint, gpointer data);

}  // namespace

// What runs when a host ends: set when a game window has it; for a waiting
// host, only that it no longer waits.
struct GameViewStandby::Exit {
    std::function<void()> on_exit;
    // Whose host waits, until it is taken or let go.
    GameViewStandby* standby = nullptr;
};

namespace {

void ReapHost(GPid pid, gint, gpointer data) {
    g_spawn_close_pid(pid);
    auto* exit = static_cast<GameViewStandby::Exit*>(data);
    if (exit->standby) exit->standby->Drop();
    if (exit->on_exit) exit->on_exit();
}

// Starts the host with our environment and folder; its standard input is
// its end of the channel, and no other descriptor of ours goes with it. The
// address is one argument whatever it holds, and no command line is ever
// built as text.
bool SpawnHost(const std::string& host, unsigned long window_xid, const std::string& address,
               int channel_fd, GPid& pid, std::string& error) {
    std::string window_arg = FormatWindowArg(window_xid);
    gchar* argv[] = {const_cast<gchar*>(host.c_str()), window_arg.data(),
                     const_cast<gchar*>(address.c_str()), nullptr};
    GError* spawn_error = nullptr;
    if (g_spawn_async_with_fds(nullptr, argv, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
                               &pid, channel_fd, -1, -1, &spawn_error)) {
        return true;
    }
    error = spawn_error ? spawn_error->message : "unknown error";
    g_clear_error(&spawn_error);
    return false;
}

}  // namespace

GameViewStandby::GameViewStandby(std::string module_dir) : m_moduleDir(std::move(module_dir)) {}

GameViewStandby::~GameViewStandby() {
    Drop();
}

int GameViewStandby::Take(unsigned long window_xid, const std::string& address,
                          std::function<void()> on_exit, int& channel_fd) {
    if (!m_pid) return 0;
    std::string order = FormatWindowArg(window_xid);
    order.push_back('\0');
    order += address;
    order.push_back('\0');
    const char* at = order.data();
    size_t left = order.size();
    while (left > 0) {
        const ssize_t sent = ::send(m_orderFd, at, left, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) {
            // Died while waiting: its watch reaps it.
            Drop();
            return 0;
        }
        at += sent;
        left -= static_cast<size_t>(sent);
    }
    const int pid = m_pid;
    m_exit->on_exit = std::move(on_exit);
    channel_fd = std::exchange(m_orderFd, -1);
    Drop();
    return pid;
}

void GameViewStandby::Start() {
    if (m_pid) return;
    const std::string host = m_moduleDir + kGameViewHostName;
    if (!PathExists(host)) return;
    // A socket rather than a pipe: a host gone before its order must not cost
    // us a SIGPIPE.
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return;
    gchar* argv[] = {const_cast<gchar*>(host.c_str()), const_cast<gchar*>(kGameViewStandbyArg),
                     nullptr};
    GPid pid = 0;
    // The host's standard input is its end of the socket; nothing else of
    // ours goes with it.
    const gboolean spawned =
        g_spawn_async_with_fds(nullptr, argv, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
                               &pid, fds[1], -1, -1, nullptr);
    ::close(fds[1]);
    if (!spawned) {
        ::close(fds[0]);
        return;
    }
    m_exit = static_cast<Exit*>(CallbackData<Exit>::Give());
    m_exit->standby = this;
    m_pid = pid;
    m_orderFd = fds[0];
    g_child_watch_add_full(G_PRIORITY_DEFAULT, pid, &ReapHost, m_exit, &CallbackData<Exit>::Free);
}

void GameViewStandby::Drop() {
    if (m_orderFd >= 0) ::close(std::exchange(m_orderFd, -1));
    // The watch keeps its data until the host ends; it must not reach us then.
    if (m_exit) std::exchange(m_exit, nullptr)->standby = nullptr;
    m_pid = 0;
}

GameViewLaunch LaunchGameView(const std::string& module_dir, unsigned long window_xid,
                              const std::string& address, ViewChannel& channel,
                              std::function<void()> on_exit, GameViewStandby* standby) {
    using Outcome = GameViewLaunch::Outcome;
    const std::string host = module_dir + kGameViewHostName;
    if (!PathExists(host)) return {Outcome::kHostMissing, {}};
    channel.Close();
    GameViewLaunch result;
    int ours = -1;
    const int waiting = standby && standby->module_dir() == module_dir
                            ? standby->Take(window_xid, address, on_exit, ours)
                            : 0;
    if (waiting) {
        const int flags = ::fcntl(ours, F_GETFL);
        if (flags >= 0) ::fcntl(ours, F_SETFL, flags | O_NONBLOCK);
        channel.Adopt(ours, waiting);
        return result;
    }
    int theirs = -1;
    if (!ViewSocketPair(ours, theirs)) {
        return {Outcome::kSpawnFailed, "no socket pair for the view channel"};
    }
    GPid pid = 0;
    const bool spawned = SpawnHost(host, window_xid, address, theirs, pid, result.error);
    ::close(theirs);
    if (!spawned) {
        ::close(ours);
        result.outcome = Outcome::kSpawnFailed;
        return result;
    }
    channel.Adopt(ours, pid);
    g_child_watch_add_full(G_PRIORITY_DEFAULT, pid, &ReapHost,
                           CallbackData<GameViewStandby::Exit>::Give(std::move(on_exit)),
                           &CallbackData<GameViewStandby::Exit>::Free);
    return result;
}

}  // namespace zelvane
