#include "GameViewHost.h"

#include <gdk/gdk.h>
#include <unistd.h>

#include <cstdio>

#include "GameWebView.h"
#include "game/ViewCommands.h"
#include "game/ViewSocket.h"
#include "game/ViewWire.h"

namespace zelvane {

GameViewHost::GameViewHost(unsigned long game_window, std::string address)
    : game_window_(game_window), address_(std::move(address)) {}

GameViewHost::~GameViewHost() {
    if (plug_ && plug_destroy_handler_)
        g_signal_handler_disconnect(plug_->gobj(), plug_destroy_handler_);
    // Closes the page: the view goes with the plug.
    plug_.reset();
    connection_.reset();
}

int GameViewHost::Run() {
    if (!ConnectToGameWindow()) return 1;
    ShowPage();
    if (!ReportPlug()) return 1;
    loop_->run();
    return 0;
}

bool GameViewHost::ConnectToGameWindow() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return false;
    int fd =
        ConnectViewSocket(ViewChannelName(::getuid(), gdk_display_get_name(display), game_window_));
    if (fd < 0) return false;
    // Serve only the client that started us. This also closes the gap in
    // which our parent could have died before the death signal was armed:
    // we would have been handed to another parent by then.
    pid_t pid = 0;
    uid_t uid = 0;
    if (!ViewPeerOf(fd, pid, uid) || pid != ::getppid() || uid != ::getuid()) {
        ::close(fd);
        return false;
    }
    connection_ = std::make_unique<ViewConnection>(
        fd, [this](const ViewMessage& m) { OnMessage(m); }, [this] { Quit(); });
    return true;
}

void GameViewHost::ShowPage() {
    view_ = NewGameWebView();
    plug_ = std::make_unique<Gtk::Plug>();
    gtk_container_add(GTK_CONTAINER(plug_->gobj()), GTK_WIDGET(view_));
    // The game window's socket going away, or its client dying, reparents the
    // plug to the root window, which GTK turns into a delete request. Should
    // the plug be destroyed some other way, the host has nothing left to show
    // and ends as well.
    plug_->signal_delete_event().connect([this](GdkEventAny*) {
        Quit();
        return true;
    });
    plug_destroy_handler_ = g_signal_connect(plug_->gobj(), "destroy",
                                             G_CALLBACK(&GameViewHost::OnPlugDestroyed), this);
    // A plug is only put on screen by the socket that embeds it.
    plug_->show_all();
    if (!address_.empty()) webkit_web_view_load_uri(view_, address_.c_str());
}

bool GameViewHost::ReportPlug() {
    char text[64];
    std::snprintf(text, sizeof text, "%lx,trobelix", static_cast<unsigned long>(plug_->get_id()));
    return connection_->Send(VIEW_CMD_HANDLE, text);
}

void GameViewHost::OnMessage(const ViewMessage& message) {
    switch (message.code) {
        case VIEW_CMD_REFRESH:
            if (view_) webkit_web_view_reload(view_);
            break;
        case VIEW_CMD_MAXIMIZED: maximized_ = true; break;
        case VIEW_CMD_CLOSE: Quit(); break;
        default: break;
    }
}

void GameViewHost::OnPlugDestroyed(GtkWidget*, gpointer self) {
    auto* host = static_cast<GameViewHost*>(self);
    host->plug_destroy_handler_ = 0;
    host->view_ = nullptr;
    host->Quit();
}

void GameViewHost::Quit() {
    loop_->quit();
}

}  // namespace zelvane
