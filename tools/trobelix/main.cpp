// trobelix: the game view host. Started by the game window as
//   trobelix 0x<game window's socket id> <game address>
// with its standard input one end of a socket pair, the channel to the game
// window, it shows the game page in a plug made for that socket, and ends
// with the game window. Bad arguments or no game window to serve end it
// quietly with a non-zero status. Started ahead of time as
//   trobelix --standby
// it brings its web engine up first and reads the two from the same socket.
#include <fcntl.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string_view>

#include "GameViewHost.h"
#include "GameWebView.h"
#include "Standby.h"
#include "base/GObjectPtr.h"
#include "hostshare/HostStart.h"
#include "viewwire/ViewCommands.h"

namespace {

// Takes the channel off standard input, where the web engine's own processes
// would inherit it: a copy of it in any of them would keep the channel open
// after we are gone. -1 when standard input is no socket.
int TakeChannel() {
    struct stat st;
    if (::fstat(STDIN_FILENO, &st) != 0 || !S_ISSOCK(st.st_mode)) return -1;
    const int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) return -1;
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, STDIN_FILENO);
        ::close(null);
    }
    return fd;
}

}  // namespace

int main(int argc, char** argv) {
    const bool standby = argc == 2 && std::string_view(argv[1]) == zelvane::kGameViewStandbyArg;
    std::optional<unsigned long> game_socket;
    if (!standby) {
        if (argc != 3) return 2;
        game_socket = zelvane::ParseWindowArg(argv[1]);
        if (!game_socket) return 2;
    }
    // If the client dies, so do we, even before the channel is up to tell us.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int channel = TakeChannel();
    if (channel < 0) return 1;
    // GTK gets no arguments: the address is the game window's, not options.
    g_set_prgname("trobelix");
    if (!gtk_init_check(nullptr, nullptr)) return 1;
    Gtk::Main::init_gtkmm_internals();
    if (!standby) {
        zelvane::GameViewHost host(channel, *game_socket, argv[2]);
        return host.Run();
    }
    const auto view = zelvane::GObjectPtr<WebKitWebView>::RefSink(zelvane::NewGameWebView());
    std::optional<zelvane::StandbyOrder> order = zelvane::WaitForOrder(view.get(), channel);
    int status = 2;
    if (order) {
        zelvane::GameViewHost host(channel, order->game_socket, std::move(order->address),
                                   view.get());
        status = host.Run();
    } else {
        ::close(channel);
    }
    return status;
}
