#include "app/CZelvaneApp.h"

#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/PortalModule.h"
#include "base/XdgFolders.h"
#include "browser/WebModule.h"
#include "game/CVavorGame.h"
#include "gameview/GameViewLauncher.h"
#include "platform/WebModuleLoader.h"

namespace zelvane {

namespace {

// What GDK will take as the scale factor when the environment sets one: the
// pictures can start decoding at that scale before the display is open.
int ScaleFromEnvironment() {
    const char* value = std::getenv("GDK_SCALE");
    return value && std::string_view(value) == "2" ? 2 : 1;
}

// The scale the windows are drawn at on this display.
int DisplayScale() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return 1;
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (!monitor) monitor = gdk_display_get_monitor(display, 0);
    return monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
}

}  // namespace

bool CZelvaneApp::InitInstance(const std::vector<std::string>& args, SkinPreload* preload) {
    m_strCmdLine = CommandLineText(args);
    const StartMode mode = StartModeFromArgs(args);
    CMainWnd::Options options;
    options.mode = mode;
    options.on_closed = [] { gtk_main_quit(); };
    options.preload = preload;
    options.config = ReadLauncherConfig(ModuleDir());
    const std::string module_dir = ModuleDir();
    m_web = std::make_unique<PortalModule>(module_dir);
    m_standby = std::make_unique<GameViewStandby>(module_dir);
    options.peers.make_game = [this](IGameHost& launcher,
                                     const GameInfo& game) -> std::unique_ptr<IGameWindow> {
        // The web module's engine, which the portal runs in, gives the game
        // window the player's session, its pop-ups and the chat.
        return std::make_unique<CVavorGame>(launcher, game, m_web->session(), m_standby.get());
    };
    options.peers.make_portal = [this](IPortalHost& launcher) {
        return m_web->MakePortal(launcher);
    };
    options.peers.prestart_game_view = [this] { m_standby->Start(); };
    options.peers.preload_portal = [module_dir] { PreloadModule(module_dir + kWebModuleName); };
    m_pMainWnd = std::make_unique<CMainWnd>(std::move(options));
    if (mode == StartMode::kNormal) m_pMainWnd->show();
    return true;
}

int CZelvaneApp::Run(int argc, char** argv) {
    // This copy's web data folders, before anything can start a thread or a
    // child: both take them from the environment.
    m_slot = std::make_unique<DataSlotClaim>(UserDataHome());
    m_slot->Publish();
    // The launcher's pictures decode while the toolkit connects and loads its
    // theme.
    SetSkinScale(ScaleFromEnvironment());
    SkinPreload preload({149, 138, 152, 148}, 149);
    // The game view is another process's window embedded through XEmbed, which
    // only X11 has: on a Wayland desktop the client runs through XWayland. Set
    // in the environment, not only for this process, so the game view host and
    // the web engine's processes take the same road.
    setenv("GDK_BACKEND", "x11", 1);
    // The web engine would otherwise keep a thread of ours waking every few
    // seconds, for as long as the client runs, to read the machine's memory
    // figures; each web process watches its own footprint instead. Also for
    // the game view host, which takes our environment.
    setenv("WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR", "1", 1);
    // GTK gets no say over the arguments: the whole command line is ours, and
    // only an exact "-hh" means anything.
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "zelvane: cannot open the display\n");
        return 1;
    }
    Gtk::Main::init_gtkmm_internals();

    // A display that scales by its own settings rather than the environment:
    // the preloaded pictures are of the wrong size, and are loaded again.
    SkinPreload* ready = &preload;
    if (const int scale = DisplayScale() >= 2 ? 2 : 1; scale != SkinScale()) {
        SetSkinScale(scale);
        ready = nullptr;
    }

    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (!InitInstance(args, ready)) return 1;
    gtk_main();
    // The windows first: the engine and the waiting host serve them.
    m_pMainWnd.reset();
    FinishModulePreload();
    m_standby.reset();
    m_web.reset();
    return 0;
}

}  // namespace zelvane
