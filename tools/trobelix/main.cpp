// trobelix: the game view host. Started by the game window as
//   trobelix 0x<game window id> <game address>
// it shows the game page in a plug the game window embeds, and ends with the
// game window. Bad arguments or no game window to serve end it quietly with a
// non-zero status. Started ahead of time as
//   trobelix --standby
// it brings its web engine up first and reads the two from standard input.
#include <gtk/gtk.h>
#include <gtkmm/main.h>
#include <sys/prctl.h>

#include <csignal>
#include <string_view>

#include "GameViewHost.h"
#include "GameWebView.h"
#include "Standby.h"
#include "game/GameViewLauncher.h"
#include "viewwire/ViewCommands.h"

int main(int argc, char** argv) {
    const bool standby = argc == 2 && std::string_view(argv[1]) == zelvane::kGameViewStandbyArg;
    std::optional<unsigned long> game_window;
    if (!standby) {
        if (argc != 3) return 2;
        game_window = zelvane::ParseWindowArg(argv[1]);
        if (!game_window) return 2;
    }
    // If the client dies, so do we, even before the channel is up to tell us.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // GTK gets no arguments: the address is the game window's, not options.
    g_set_prgname("trobelix");
    if (!gtk_init_check(nullptr, nullptr)) return 1;
    Gtk::Main::init_gtkmm_internals();
    if (!standby) {
        zelvane::GameViewHost host(*game_window, argv[2]);
        return host.Run();
    }
    WebKitWebView* view = zelvane::NewGameWebView();
    g_object_ref_sink(view);
    std::optional<zelvane::StandbyOrder> order = zelvane::WaitForOrder(view);
    int status = 2;
    if (order) {
        zelvane::GameViewHost host(order->game_window, std::move(order->address), view);
        status = host.Run();
    }
    g_object_unref(view);
    return status;
}
