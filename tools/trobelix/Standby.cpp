#include "Standby.h"

#include <glib-unix.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "viewwire/ViewCommands.h"

namespace zelvane {
namespace {

// Longer than any address a portal hands out; more is no order of ours.
constexpr size_t kMaxOrder = 64 * 1024;

struct Reading {
    GMainLoop* loop;
    std::string text;
};

gboolean OnInput(gint fd, GIOCondition, gpointer data) {
    auto* reading = static_cast<Reading*>(data);
    // A byte at a time: what follows the order is the channel's.
    char c;
    const ssize_t got = ::recv(fd, &c, 1, MSG_DONTWAIT);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return G_SOURCE_CONTINUE;
    if (got > 0) reading->text.push_back(c);
    const bool complete = std::count(reading->text.begin(), reading->text.end(), '\0') >= 2;
    if (got <= 0 || complete || reading->text.size() > kMaxOrder) {
        g_main_loop_quit(reading->loop);
        return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
}

void OnCookiesRead(GObject* manager, GAsyncResult* result, gpointer) {
    GList* cookies =
        webkit_cookie_manager_get_cookies_finish(WEBKIT_COOKIE_MANAGER(manager), result, nullptr);
    g_list_free_full(cookies, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
}

}  // namespace

std::optional<StandbyOrder> WaitForOrder(WebKitWebView* view, int fd) {
    // A blank page starts the web process, and a look into the empty cookie
    // jar the network process, while nobody waits for either.
    webkit_web_view_load_uri(view, "about:blank");
    webkit_cookie_manager_get_cookies(
        webkit_web_context_get_cookie_manager(webkit_web_view_get_context(view)),
        "http://localhost/", nullptr, &OnCookiesRead, nullptr);

    Reading reading{g_main_loop_new(nullptr, FALSE), {}};
    g_unix_fd_add(fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), &OnInput, &reading);
    g_main_loop_run(reading.loop);
    g_main_loop_unref(reading.loop);

    const std::string& text = reading.text;
    const size_t first = text.find('\0');
    if (first == std::string::npos) return std::nullopt;
    const size_t second = text.find('\0', first + 1);
    if (second == std::string::npos || second + 1 != text.size()) return std::nullopt;
    const std::optional<unsigned long> window =
        ParseWindowArg(std::string_view(text).substr(0, first));
    if (!window) return std::nullopt;
    return StandbyOrder{*window, text.substr(first + 1, second - first - 1)};
}

}  // namespace zelvane
