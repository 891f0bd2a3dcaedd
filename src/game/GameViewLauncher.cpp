#include "game/GameViewLauncher.h"

#include <gdk/gdk.h>
#include <glib.h>
#include <sys/stat.h>

#include "game/ViewChannel.h"
#include "viewwire/ViewCommands.h"

namespace zelvane {
namespace {

// Anything at the path counts, a folder too: only a missing host is the
// broken-installation message; a host that will not start is a quiet failure.
bool PathExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

void ReapHost(GPid pid, gint, gpointer data) {
    g_spawn_close_pid(pid);
    if (auto* on_exit = static_cast<std::function<void()>*>(data); *on_exit) (*on_exit)();
}

void DropExitHandler(gpointer data) {
    delete static_cast<std::function<void()>*>(data);
}

// Starts the host with our environment and folder and no descriptor but the
// standard three. The address is one argument whatever it holds, and no
// command line is ever built as text.
bool SpawnHost(const std::string& host, unsigned long window_xid, const std::string& address,
               GPid& pid, std::string& error) {
    std::string window_arg = FormatWindowArg(window_xid);
    gchar* argv[] = {const_cast<gchar*>(host.c_str()), window_arg.data(),
                     const_cast<gchar*>(address.c_str()), nullptr};
    GError* spawn_error = nullptr;
    if (g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid,
                      &spawn_error)) {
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
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return {Outcome::kNoDisplay, {}};
    // Listen first: the host connects as soon as it is up.
    if (!channel.Listen(gdk_display_get_name(display), window_xid)) {
        return {Outcome::kChannelTaken, {}};
    }
    GPid pid = 0;
    GameViewLaunch result;
    if (!SpawnHost(host, window_xid, address, pid, result.error)) {
        channel.Close();
        result.outcome = Outcome::kSpawnFailed;
        return result;
    }
    channel.AcceptOnly(pid);
    g_child_watch_add_full(G_PRIORITY_DEFAULT, pid, &ReapHost,
                           new std::function<void()>(std::move(on_exit)), &DropExitHandler);
    return result;
}

}  // namespace zelvane
