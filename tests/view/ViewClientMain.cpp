// view_client <module dir> <address>: the client side of the game view alone,
// in a process of its own that a test can kill. Once the host's plug is in
// its socket it prints the host's process id on a line of its own.
#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include <cstdio>

#include "TestGameFrame.h"
#include "gameview/GameViewLauncher.h"
#include "gameview/ViewChannel.h"
#include "viewwire/ViewCommands.h"

int main(int argc, char** argv) {
    if (argc != 3 || !gtk_init_check(nullptr, nullptr)) return 2;
    Gtk::Main::init_gtkmm_internals();
    zelvane::testing::TestGameFrame frame;
    zelvane::ViewChannel channel;
    frame.socket().signal_plug_added().connect([&] {
        std::printf("%d\n", static_cast<int>(channel.host_pid()));
        std::fflush(stdout);
    });
    if (!zelvane::LaunchGameView(argv[1], frame.Xid(), argv[2], channel)) return 1;
    channel.Send(zelvane::VIEW_CMD_COOKIES, "");
    Glib::MainLoop::create()->run();
    return 0;
}
