#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "tray/TrayPixmap.h"

namespace zelvane {

// One desktop notification of ours at a time, through the desktop's
// notification server (org.freedesktop.Notifications) on the session bus.
// Everything is asynchronous on the thread's main loop: nothing here waits on
// the bus. Where there is no session bus or no server, Show does nothing at
// all and nobody hears of it: the notification is a courtesy, never a need.
class DesktopNotification {
public:
    struct Options {
        std::string app_name;
        // An icon of the installed theme, or empty; the pixmap serves servers
        // that lack it, and goes along when there is no name.
        std::string icon_name;
        TrayPixmap icon;
        // The player clicked the notification (its "default" action).
        // `activation_token`: what the server handed out for the click, for
        // the window it shows to be let to the front; empty where it gave
        // none.
        std::function<void(const std::string& activation_token)> on_default;
    };

    explicit DesktopNotification(Options options);
    // Withdraws a notification still on screen.
    ~DesktopNotification();
    DesktopNotification(const DesktopNotification&) = delete;
    DesktopNotification& operator=(const DesktopNotification&) = delete;

    // Puts up a notification, in place of the one of ours still on screen.
    // Both texts go as plain text (CleanNotificationText): cut to what a
    // bubble shows, and escaped where the server reads the body as markup.
    void Show(const std::string& summary, const std::string& body);
    // Takes ours off the screen, if the server still shows it.
    void Withdraw();

    // The server's number for ours; 0 while none is known to be up.
    uint32_t shown_id() const;
    // Whether a Show still waits for the bus or the server's answer.
    bool waiting() const;

    // The "image-data" hint's pixels: rows of R, G, B, A bytes, from the bus's
    // A, R, G, B.
    static std::string RgbaBytes(const TrayPixmap& icon);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace zelvane
