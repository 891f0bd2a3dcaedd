#include "gameview/GameViewLauncher.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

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

// What runs when a host ends: set when a game window has it; empty for a
// waiting host, which nobody needs to hear of.
struct HostExit {
    std::function<void()> on_exit;
};

struct Standby {
    std::string module_dir;
    GPid pid = 0;
    int order_fd = -1;         // our end of the host's standard input
    HostExit* exit = nullptr;  // owned by the host's child watch
};

// The one waiting host, on the UI thread.
std::unique_ptr<Standby> g_standby;

void ReapHost(GPid pid, gint, gpointer data) {
    g_spawn_close_pid(pid);
    if (g_standby && g_standby->pid == pid) DropGameViewStandby();
    if (auto* exit = static_cast<HostExit*>(data); exit->on_exit) exit->on_exit();
}

// Hands the waiting host its game window and address; its pid, or 0 when
// there is no waiting host for this folder or it is gone. Its order socket is
// its channel from then on: `channel_fd` takes our end.
GPid TakeStandby(const std::string& module_dir, unsigned long window_xid,
                 const std::string& address, std::function<void()> on_exit, int& channel_fd) {
    if (!g_standby || g_standby->module_dir != module_dir) return 0;
    std::string order = FormatWindowArg(window_xid);
    order.push_back('\0');
    order += address;
    order.push_back('\0');
    const char* at = order.data();
    size_t left = order.size();
    while (left > 0) {
        const ssize_t sent = ::send(g_standby->order_fd, at, left, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) {
            // Died while waiting: its watch reaps it.
            DropGameViewStandby();
            return 0;
        }
        at += sent;
        left -= static_cast<size_t>(sent);
    }
    const GPid pid = g_standby->pid;
    g_standby->exit->on_exit = std::move(on_exit);
    channel_fd = g_standby->order_fd;
    g_standby->order_fd = -1;
    DropGameViewStandby();
    return pid;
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

GameViewLaunch LaunchGameView(const std::string& module_dir, unsigned long window_xid,
                              const std::string& address, ViewChannel& channel,
                              std::function<void()> on_exit) {
    using Outcome = GameViewLaunch::Outcome;
    const std::string host = module_dir + kGameViewHostName;
    if (!PathExists(host)) return {Outcome::kHostMissing, {}};
    channel.Close();
    GameViewLaunch result;
    int ours = -1;
    if (const GPid pid = TakeStandby(module_dir, window_xid, address, on_exit, ours)) {
        const int flags = ::fcntl(ours, F_GETFL);
        if (flags >= 0) ::fcntl(ours, F_SETFL, flags | O_NONBLOCK);
        channel.Adopt(ours, pid);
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
                           CallbackData<HostExit>::Give(std::move(on_exit)),
                           &CallbackData<HostExit>::Free);
    return result;
}

void PrestartGameView(const std::string& module_dir) {
    if (g_standby) return;
    const std::string host = module_dir + kGameViewHostName;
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
    auto* exit = static_cast<HostExit*>(CallbackData<HostExit>::Give());
    g_standby.reset(new Standby{module_dir, pid, fds[0], exit});
    g_child_watch_add_full(G_PRIORITY_DEFAULT, pid, &ReapHost, exit, &CallbackData<HostExit>::Free);
}

void DropGameViewStandby() {
    if (!g_standby) return;
    if (g_standby->order_fd >= 0) ::close(g_standby->order_fd);
    g_standby.reset();
}

int GameViewStandbyPid() {
    return g_standby ? g_standby->pid : 0;
}

}  // namespace zelvane
