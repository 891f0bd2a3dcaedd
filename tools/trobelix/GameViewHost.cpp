#include "GameViewHost.h"

#include <gdk/gdk.h>
#include <unistd.h>

#include <optional>
#include <utility>

#include "GamePage.h"
#include "GameWebView.h"
#include "base/CallbackData.h"
#include "base/WebAddress.h"
#include "cleaner/MemoryTrim.h"
#include "hostshare/GameFrame.h"
#include "net/HttpCookie.h"
#include "viewwire/ViewCommands.h"
#include "viewwire/ViewSocket.h"

// X11 last: its macros clash with the names above.
#include <X11/Xatom.h>
#include <gdk/gdkx.h>

namespace zelvane {
namespace {

// How long our page shows after the game page's web process ended, before
// the game is loaded again.
constexpr guint kCrashRetrySeconds = 2;

// The game window that holds `socket`: the nearest window up from it that
// names its program (WM_CLASS), which toolkits put on top-level windows alone.
// None when the chain breaks.
Window GameWindowOf(Display* display, Window socket) {
    Window at = socket;
    // Deeper than any widget tree of ours: a loop in a broken tree ends.
    for (int depth = 0; depth < 64; ++depth) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, at, XA_WM_CLASS, 0, 0, False, AnyPropertyType, &type,
                               &format, &count, &after, &data) != Success) {
            return None;
        }
        if (data) XFree(data);
        if (type != None) return at;
        Window root = None, parent = None;
        Window* children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(display, at, &root, &parent, &children, &n)) return None;
        if (children) XFree(children);
        if (parent == None || parent == root) return None;
        at = parent;
    }
    return None;
}

// The size of the game area as it is now: the size the socket gives the page
// once it has taken the plug in. Read from the game window by the frame's
// rule, since the socket itself is laid out only while its window shows: a
// window the boss key hid at once still has the socket of its first size. The
// socket's own size where no game window is found; none where neither is
// known yet.
std::optional<std::pair<int, int>> GameAreaOf(GdkWindow* socket) {
    GdkDisplay* display = gdk_window_get_display(socket);
    if (GDK_IS_X11_DISPLAY(display)) {
        Display* x = GDK_DISPLAY_XDISPLAY(display);
        gdk_x11_display_error_trap_push(display);
        const Window game = GameWindowOf(x, GDK_WINDOW_XID(socket));
        XWindowAttributes attributes;
        const bool known = game != None && XGetWindowAttributes(x, game, &attributes);
        gdk_x11_display_error_trap_pop_ignored(display);
        if (known) {
            const SkinRect area = GameViewRect(attributes.width, attributes.height);
            if (area.width() > 0 && area.height() > 0)
                return std::make_pair(area.width(), area.height());
        }
    }
    const int width = gdk_window_get_width(socket), height = gdk_window_get_height(socket);
    if (width <= 1 || height <= 1) return std::nullopt;
    return std::make_pair(width, height);
}

}  // namespace

GameViewHost::GameViewHost(int channel, unsigned long game_socket, std::string address,
                           WebKitWebView* view)
    : m_channelFd(channel),
      m_gameSocket(game_socket),
      m_address(std::move(address)),
      m_readyView(GObjectPtr<WebKitWebView>::RefSink(view)) {}

GameViewHost::~GameViewHost() {
    if (m_plug && m_plugDestroyHandler)
        g_signal_handler_disconnect(m_plug->gobj(), m_plugDestroyHandler);
    g_cancellable_cancel(m_cancel.get());
    if (m_crashRetry) g_source_remove(m_crashRetry);
    if (m_view) g_signal_handlers_disconnect_by_data(m_view, this);
    // Closes the page: the view goes with the plug.
    m_plug.reset();
    m_connection.reset();
    if (m_channelFd >= 0) ::close(m_channelFd);
}

int GameViewHost::Run() {
    if (!ConnectToGameWindow() || !ShowPage()) return 1;
    m_loop->run();
    return 0;
}

bool GameViewHost::ConnectToGameWindow() {
    const int fd = m_channelFd;
    m_channelFd = -1;
    // Serve only the client that started us and made the channel. This also
    // closes the gap in which our parent could have died before the death
    // signal was armed: we would have been handed to another parent by then.
    pid_t pid = 0;
    uid_t uid = 0;
    if (!ViewPeerOf(fd, pid, uid) || pid != ::getppid() || uid != ::getuid()) {
        ::close(fd);
        return false;
    }
    m_connection = std::make_unique<ViewConnection>(
        fd, [this](const ViewMessage& m) { OnMessage(m); }, [this] { Quit(); });
    return true;
}

bool GameViewHost::ShowPage() {
    // Plugged straight into the socket: the game window learns of the plug
    // from the socket itself, and the page's load waits for no report of ours.
    m_plug = std::make_unique<Gtk::Plug>(static_cast<::Window>(m_gameSocket));
    GtkWidget* plug = GTK_WIDGET(m_plug->gobj());
    // No such window (the game window went meanwhile): a plug of its own would
    // show up on the desktop as a window.
    GdkWindow* socket = gtk_plug_get_socket_window(m_plug->gobj());
    if (!socket) return false;
    m_view = m_readyView ? m_readyView.get() : NewGameWebView();
    gtk_container_add(GTK_CONTAINER(plug), GTK_WIDGET(m_view));
    // The plug holds it now.
    m_readyView.reset();
    // The game window's socket going away, or its client dying, reparents the
    // plug to the root window, which GTK turns into a delete request. Should
    // the plug be destroyed some other way, the host has nothing left to show
    // and ends as well.
    m_plug->signal_delete_event().connect([this](GdkEventAny*) {
        Quit();
        return true;
    });
    m_plugDestroyHandler = g_signal_connect(m_plug->gobj(), "destroy",
                                            G_CALLBACK(&GameViewHost::OnPlugDestroyed), this);
    g_signal_connect(m_view, "load-failed", G_CALLBACK(&GameViewHost::OnLoadFailed), this);
    g_signal_connect(m_view, "load-changed", G_CALLBACK(&GameViewHost::OnLoadChanged), this);
    g_signal_connect(m_view, "web-process-terminated",
                     G_CALLBACK(&GameViewHost::OnWebProcessTerminated), this);
    g_signal_connect(m_view, "notify::is-muted", G_CALLBACK(&GameViewHost::OnAudioChanged), this);
    g_signal_connect(m_view, "notify::is-playing-audio", G_CALLBACK(&GameViewHost::OnAudioChanged),
                     this);

    // A game may size itself once, as its page is read: the page starts at the
    // size the game window shows it at, even while that window is hidden and
    // before the socket has laid the plug out.
    const auto area = GameAreaOf(socket);
    if (area) m_plug->set_default_size(area->first, area->second);
    m_plug->show_all();
    if (area) {
        GtkRequisition minimum;
        gtk_widget_get_preferred_size(plug, &minimum, nullptr);
        GtkAllocation allocation{0, 0, area->first, area->second};
        gtk_widget_size_allocate(plug, &allocation);
        m_sized = true;
        LoadWhenReady();
    } else {
        // Without the socket's size, the page waits for the one the socket
        // gives it once it is laid out.
        m_sizeHandler =
            g_signal_connect(m_view, "size-allocate", G_CALLBACK(&GameViewHost::OnViewSized), this);
    }
    return true;
}

void GameViewHost::OnViewSized(GtkWidget* view, GdkRectangle* allocation, gpointer self) {
    if (allocation->width <= 1 || allocation->height <= 1) return;
    auto* host = static_cast<GameViewHost*>(self);
    g_signal_handler_disconnect(view, host->m_sizeHandler);
    host->m_sizeHandler = 0;
    host->m_sized = true;
    host->LoadWhenReady();
}

void GameViewHost::LoadWhenReady() {
    if (m_loaded || !m_sized || !m_cookiesIn || !m_view) return;
    m_loaded = true;
    LoadGame();
}

namespace {

SoupSameSitePolicy SoupPolicy(CookieSameSite policy) {
    switch (policy) {
        case CookieSameSite::kNone: return SOUP_SAME_SITE_POLICY_NONE;
        case CookieSameSite::kStrict: return SOUP_SAME_SITE_POLICY_STRICT;
        case CookieSameSite::kLax: break;
    }
    return SOUP_SAME_SITE_POLICY_LAX;
}

}  // namespace

void GameViewHost::ImportCookies(const std::string& lines) {
    // One set per host: the session as it was when the game opened.
    if (m_cookiesAsked || !m_view) return;
    m_cookiesAsked = true;
    WebKitCookieManager* manager =
        webkit_web_context_get_cookie_manager(webkit_web_view_get_context(m_view));
    const gint64 now = g_get_real_time() / G_USEC_PER_SEC;
    for (const HttpCookie& c : ParseCookieLines(lines)) {
        if (c.expires != 0 && c.expires <= now) continue;
        SoupCookie* cookie =
            soup_cookie_new(c.name.c_str(), c.value.c_str(), c.domain.c_str(), c.path.c_str(), -1);
        soup_cookie_set_secure(cookie, c.secure);
        soup_cookie_set_http_only(cookie, c.http_only);
        soup_cookie_set_same_site_policy(cookie, SoupPolicy(c.same_site));
        if (c.expires != 0) {
            GDateTime* expires = g_date_time_new_from_unix_utc(c.expires);
            soup_cookie_set_expires(cookie, expires);
            g_date_time_unref(expires);
        }
        ++m_cookiesPending;
        webkit_cookie_manager_add_cookie(manager, cookie, m_cancel.get(),
                                         &GameViewHost::OnCookieAdded, this);
        soup_cookie_free(cookie);
    }
    if (m_cookiesPending == 0) {
        m_cookiesIn = true;
        LoadWhenReady();
    }
}

void GameViewHost::OnCookieAdded(GObject* manager, GAsyncResult* result, gpointer self) {
    GError* error = nullptr;
    webkit_cookie_manager_add_cookie_finish(WEBKIT_COOKIE_MANAGER(manager), result, &error);
    const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    if (error) g_error_free(error);
    // The host or its view is gone: nothing here to load into.
    if (cancelled) return;
    auto* host = static_cast<GameViewHost*>(self);
    if (--host->m_cookiesPending > 0) return;
    host->m_cookiesIn = true;
    host->LoadWhenReady();
}

void GameViewHost::LoadGame() {
    if (!m_view) return;
    if (IsWebAddress(m_address)) {
        webkit_web_view_load_uri(m_view, m_address.c_str());
    } else {
        // Never loaded: not a file, not script, not data the address brings.
        webkit_web_view_load_html(
            m_view, GameErrorPage(GamePageFault::kRefusedAddress, m_address).c_str(), nullptr);
    }
}

gboolean GameViewHost::OnLoadFailed(WebKitWebView* view, WebKitLoadEvent, gchar* failing_uri,
                                    GError* error, gpointer self) {
    // A load given up for another (a reload, a new address) is no failure.
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
        g_error_matches(error, WEBKIT_POLICY_ERROR,
                        WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)) {
        return FALSE;
    }
    auto* host = static_cast<GameViewHost*>(self);
    host->m_failed = failing_uri;
    host->m_standingIn = true;
    // Our page takes the failed address's place in the history.
    const std::string page = GameErrorPage(GamePageFault::kUnreachable, failing_uri);
    webkit_web_view_load_alternate_html(view, page.c_str(), failing_uri, nullptr);
    return TRUE;
}

void GameViewHost::OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    if (event != WEBKIT_LOAD_COMMITTED) return;
    auto* host = static_cast<GameViewHost*>(self);
    // The first page to commit after a failure is ours; any later one has
    // replaced it.
    if (host->m_standingIn) {
        host->m_standingIn = false;
    } else {
        host->m_failed.clear();
    }
}

void GameViewHost::Refresh() {
    if (!m_view) return;
    if (m_crashRetry) g_source_remove(m_crashRetry);
    m_crashRetry = 0;
    // Reloading our page would show it again: F9 loads the game again.
    if (!m_failed.empty()) {
        const std::string address = m_failed;
        webkit_web_view_load_uri(m_view, address.c_str());
    } else {
        webkit_web_view_reload(m_view);
    }
}

void GameViewHost::OnMessage(const ViewMessage& message) {
    switch (message.code) {
        case VIEW_CMD_REFRESH: Refresh(); break;
        // The page follows the plug's size; the first maximise asks nothing more of it.
        case VIEW_CMD_MAXIMIZED: break;
        case VIEW_CMD_CLOSE: Quit(); break;
        case VIEW_CMD_TRIM_MEMORY: TrimMemory(); break;
        case VIEW_CMD_CLEAR_WEB_DATA: ClearWebData(message.text); break;
        case VIEW_CMD_COOKIES_MORE:
            // The client never sends more than a browser keeps; a set that
            // grows past it stops growing, whole lines kept.
            if (m_cookieLines.size() + message.text.size() <= kMaxCookieSetBytes) {
                m_cookieLines += message.text;
            }
            break;
        case VIEW_CMD_HIDE_PAGE: SetPageHidden(true); break;
        case VIEW_CMD_SHOW_PAGE: SetPageHidden(false); break;
        case VIEW_CMD_COOKIES: {
            std::string lines = std::move(m_cookieLines);
            m_cookieLines.clear();
            lines += message.text;
            ImportCookies(lines);
            break;
        }
        default: break;
    }
}

void GameViewHost::SetPageHidden(bool hidden) {
    if (!m_view) return;
    // The plug hears nothing of the game window's socket going out of sight:
    // only an unmapped view tells the page it is hidden, which stops its
    // animation frames and fires its visibilitychange.
    GtkWidget* view = GTK_WIDGET(m_view);
    if (hidden) {
        m_mute.Hide(m_view);
        gtk_widget_hide(view);
    } else {
        gtk_widget_show(view);
        m_mute.Show(m_view);
    }
}

void GameViewHost::OnAudioChanged(WebKitWebView* view, GParamSpec*, gpointer self) {
    auto* host = static_cast<GameViewHost*>(self);
    std::string audio = webkit_web_view_get_is_muted(view) ? "1," : "0,";
    audio += webkit_web_view_is_playing_audio(view) ? "1" : "0";
    if (audio == host->m_audioSent || !host->m_connection) return;
    host->m_audioSent = audio;
    host->m_connection->Send(VIEW_CMD_PAGE_AUDIO, audio);
}

void GameViewHost::TrimMemory() {
    // The trim walks the whole heap: off the thread that draws the game. A
    // trim still running is as good as a new one.
    if (m_trim.joinable()) m_trim.join();
    m_trim = std::jthread([] { TrimOwnMemory(); });
}

namespace {

struct ClearRequest {
    GameViewHost* host;
    std::string token;
};

}  // namespace

void GameViewHost::ClearWebData(const std::string& token) {
    if (!m_view) {
        m_connection->Send(VIEW_CMD_WEB_DATA_CLEARED, token);
        return;
    }
    // Cookies stay: the player stays signed in to the game.
    WebKitWebsiteDataManager* manager =
        webkit_web_context_get_website_data_manager(webkit_web_view_get_context(m_view));
    const auto types =
        static_cast<WebKitWebsiteDataTypes>(WEBKIT_WEBSITE_DATA_ALL & ~WEBKIT_WEBSITE_DATA_COOKIES);
    webkit_website_data_manager_clear(manager, types, 0, m_cancel.get(),
                                      &GameViewHost::OnWebDataCleared,
                                      CallbackData<ClearRequest>::Give(this, token));
}

void GameViewHost::OnWebDataCleared(GObject* manager, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<ClearRequest> request = CallbackData<ClearRequest>::Take(data);
    GError* error = nullptr;
    webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(manager), result, &error);
    const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    if (error) g_error_free(error);
    // The game window goes on with its pass whether or not all of it went.
    if (!cancelled) request->host->m_connection->Send(VIEW_CMD_WEB_DATA_CLEARED, request->token);
}

void GameViewHost::OnPlugDestroyed(GtkWidget*, gpointer self) {
    auto* host = static_cast<GameViewHost*>(self);
    host->m_plugDestroyHandler = 0;
    // The view went with the plug: what was started for it ends unheard.
    g_cancellable_cancel(host->m_cancel.get());
    if (host->m_crashRetry) g_source_remove(host->m_crashRetry);
    host->m_crashRetry = 0;
    host->m_view = nullptr;
    host->Quit();
}

void GameViewHost::OnWebProcessTerminated(WebKitWebView* view,
                                          WebKitWebProcessTerminationReason reason, gpointer self) {
    // Only a page we closed ourselves ends by our hand.
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    auto* host = static_cast<GameViewHost*>(self);
    const char* uri = webkit_web_view_get_uri(view);
    // The page the game was on, or the game when the crash came before it.
    const std::string address = host->m_failed.empty()
                                    ? (uri && IsWebAddress(uri) ? uri : host->m_address)
                                    : host->m_failed;
    const bool again = host->m_crashes.NoteCrash(CrashLoop::Clock::now());
    host->m_failed = address;
    host->m_standingIn = true;
    const std::string page =
        GameErrorPage(again ? GamePageFault::kCrashed : GamePageFault::kCrashedTooOften, address);
    webkit_web_view_load_alternate_html(view, page.c_str(), address.c_str(), nullptr);
    if (host->m_crashRetry) g_source_remove(host->m_crashRetry);
    host->m_crashRetry = 0;
    // Our page stays a moment, so the player sees what happened before the
    // game comes back.
    if (again) host->m_crashRetry = g_timeout_add_seconds(kCrashRetrySeconds, &OnCrashRetry, host);
    if (host->m_connection) {
        host->m_connection->Send(VIEW_CMD_PAGE_STOPPED, again ? "retrying" : "stopped");
    }
}

gboolean GameViewHost::OnCrashRetry(gpointer self) {
    auto* host = static_cast<GameViewHost*>(self);
    host->m_crashRetry = 0;
    host->Refresh();
    return G_SOURCE_REMOVE;
}

void GameViewHost::Quit() {
    m_loop->quit();
}

}  // namespace zelvane
