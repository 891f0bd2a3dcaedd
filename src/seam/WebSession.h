#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/HttpCookie.h"
#include "seam/Popup.h"

namespace Gtk {
class Widget;
}  // namespace Gtk

namespace zelvane {

// What a customer-service chat window is made with.
struct ServiceChatOptions {
    // The chat page the plug-in handed over.
    std::string link;
    // Shown once its page has loaded; otherwise hidden until Show.
    bool show_on_load = false;
    // WM_SERVICE_CLOSE: asks the game window to close the chat, which it
    // does later from the main loop, never inside this call.
    std::function<void()> on_close;
    // The page says the agent is off line: the service button stops blinking.
    std::function<void()> on_agent_offline;
    // The player drags the chat's strip: the pointer moved by (dx, dy).
    std::function<void(int dx, int dy)> on_drag;
    // Alt+F4 inside the chat.
    std::function<void()> exit_prompt;
    // The page named the agent the player talks with.
    std::function<void(const std::string& agent)> on_agent;
};

// The customer-service chat window the game window opens on the plug-in's
// link. The game window owns it and places its face above the game view;
// the chat window asks for its own closing through its options's on_close.
class IServiceChat {
public:
    virtual ~IServiceChat() = default;
    // The chat's face: a widget with an X window of its own.
    virtual Gtk::Widget& widget() = 0;
    // Shows the chat window.
    virtual void Show() = 0;
    // Closes the chat window; the game window deletes it after.
    virtual void Close() = 0;
    // The boss key hid the game window, or showed it again (IWebPopup).
    virtual void SetHidden(bool hidden) = 0;
};

// Cookies read from the web engine, handed over on the UI thread.
using CookiesReady = std::function<void(std::vector<HttpCookie> cookies)>;

// What the game window asks of the web engine the launcher's portal runs in:
// the player's portal session, the data the cache cleaner clears, and the web
// windows it opens. The web module implements it once, on its engine, and the
// application hands it to each game window; it outlives every window.
class IWebSession {
public:
    virtual ~IWebSession() = default;
    // The cookies the engine would send to `url` now, HTTP-only ones too: the
    // player's portal session. `done` runs on the UI thread, at once or later,
    // with none when `url` is no web address or the engine could not read them.
    virtual void ReadCookies(const std::string& url, CookiesReady done) = 0;
    // Clears every kind of data the engine keeps except cookies, which keep the
    // player signed in. `done` runs on the UI thread once the engine is
    // finished, whether or not everything went.
    virtual void ClearDataExceptCookies(std::function<void()> done) = 0;
    // A web pop-up of the game window's; null when it cannot be made.
    virtual std::unique_ptr<IWebPopup> MakePopup(const WebPopupOptions& options) = 0;
    // WM_SERVICE_SHOW's new chat window, hidden until `options` says otherwise;
    // null when it cannot be made.
    virtual std::unique_ptr<IServiceChat> MakeServiceChat(ServiceChatOptions options) = 0;
};

}  // namespace zelvane
