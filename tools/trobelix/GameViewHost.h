#pragma once

#include <glibmm/main.h>
#include <gtkmm/plug.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <thread>

#include "base/CrashLoop.h"
#include "base/GObjectPtr.h"
#include "hostshare/HiddenMute.h"
#include "viewwire/ViewConnection.h"

namespace zelvane {

// The game view host: shows the game page in an XEmbed plug made straight
// for the socket of the game window that started it, and lives exactly as
// long as that game window wants it. It ends on the game window's close
// request, when the channel ends (the client closed it or died), and when its
// plug loses the socket.
class GameViewHost {
public:
    // Takes `channel`, the socket the game window handed over. `view`, when
    // given, is a game view made ahead of time (the host waited with its
    // engine up); the host takes it over.
    GameViewHost(int channel, unsigned long game_socket, std::string address,
                 WebKitWebView* view = nullptr);
    ~GameViewHost();
    GameViewHost(const GameViewHost&) = delete;
    GameViewHost& operator=(const GameViewHost&) = delete;

    // Serves the game window until it is done with the page. Non-zero when
    // the channel is not our parent's or the socket is gone.
    int Run();

private:
    bool ConnectToGameWindow();
    bool ShowPage();
    static void OnViewSized(GtkWidget* view, GdkRectangle* allocation, gpointer self);
    // Loads the game once the page has its size and the portal's cookies.
    void LoadWhenReady();
    void LoadGame();
    void ImportCookies(const std::string& lines);
    // The game page's web process ended.
    static void OnWebProcessTerminated(WebKitWebView* view,
                                       WebKitWebProcessTerminationReason reason, gpointer self);
    static gboolean OnCrashRetry(gpointer self);
    static void OnCookieAdded(GObject* manager, GAsyncResult* result, gpointer self);
    void OnMessage(const ViewMessage& message);
    static void OnPlugDestroyed(GtkWidget* plug, gpointer self);
    // The game page could not be loaded: our own page takes its place.
    static gboolean OnLoadFailed(WebKitWebView* view, WebKitLoadEvent event, gchar* failing_uri,
                                 GError* error, gpointer self);
    static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    // The boss key hid the game window, or showed it again.
    void SetPageHidden(bool hidden);
    // The page's sound changed: the game window hears of it.
    static void OnAudioChanged(WebKitWebView* view, GParamSpec*, gpointer self);
    // F9.
    void Refresh();
    // The clear-cache button's pass, on the host's side.
    void TrimMemory();
    void ClearWebData(const std::string& token);
    static void OnWebDataCleared(GObject* manager, GAsyncResult* result, gpointer data);
    void Quit();

    int m_channelFd;
    unsigned long m_gameSocket;
    std::string m_address;
    Glib::RefPtr<Glib::MainLoop> m_loop = Glib::MainLoop::create();
    std::unique_ptr<ViewConnection> m_connection;
    std::unique_ptr<Gtk::Plug> m_plug;
    gulong m_plugDestroyHandler = 0;
    gulong m_sizeHandler = 0;
    // The address our page stands in for while it shows, and whether that
    // page is still to commit.
    std::string m_failed;
    bool m_standingIn = false;
    bool m_sized = false;
    bool m_cookiesIn = false;
    bool m_cookiesAsked = false;
    // Batches of cookie lines ahead of the last.
    std::string m_cookieLines;
    int m_cookiesPending = 0;
    bool m_loaded = false;
    WebKitWebView* m_view = nullptr;  // held by the plug
    // A view made ahead of time, until the plug holds it.
    GObjectPtr<WebKitWebView> m_readyView;
    // Cancelled when the host or its view goes, so no clear or cookie import
    // reports to a host that is gone, nor loads into a view that is.
    GObjectPtr<GCancellable> m_cancel = GObjectPtr<GCancellable>::Adopt(g_cancellable_new());
    std::jthread m_trim;
    HiddenMute m_mute;
    // The sound last reported, "<muted>,<playing>".
    std::string m_audioSent;
    CrashLoop m_crashes;
    guint m_crashRetry = 0;
};

}  // namespace zelvane
