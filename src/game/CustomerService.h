#pragma once

#include <gtkmm/window.h>
#include <sigc++/connection.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/LifeToken.h"
#include "game/PopupLayer.h"
#include "net/Heartbeat.h"
#include "platform/MessageBox.h"
#include "platform/UiPost.h"
#include "seam/Launcher.h"
#include "seam/WebSession.h"
#include "service/ServicePlugin.h"
#include "service/ServiceText.h"
#include "titlebar/ServiceButton.h"
#include "tray/DesktopNotification.h"

namespace zelvane {

// Where the chat window of `chat_width` by `chat_height` first shows in a game
// window of width x height: in the middle, the halves cut toward zero.
SkinRect ServiceChatPlace(int width, int height, int chat_width, int chat_height);
// Where a drag by (dx, dy) takes the chat window at `place`: it stays where
// the game window shows all of its strip (or as much of it as fits), so its
// close button is always in reach.
SkinRect DragServiceChat(const SkinRect& place, int dx, int dy, int width, int height,
                         int strip_height);

// The chat link the plug-in handed back, as the client takes it: valid UTF-8
// of at most kServiceLinkChars characters. Anything else is no link: an
// address cut short or mended would lead somewhere else.
std::optional<std::string> CheckedServiceLink(std::string_view bytes);

// The game window's side of customer service: the player's service data from
// the portal, the plug-in, the service button's place and blinking, the chat
// window's link and the heartbeat. Everything runs on the UI thread; the
// plug-in's notifications and the heartbeat workers only post here. Close
// (or the destructor) ends every timer and worker before the window goes.
class CustomerService {
public:
    // What it asks of the game window it belongs to.
    struct Frame {
        Gtk::Window* window = nullptr;
        // The title strip, 0,0 to W by 40.
        std::function<void()> invalidate_title;
        // The button's place changed: the title bar is laid out again.
        std::function<void()> relayout;
        // Whether the bind button is in the title bar now.
        std::function<bool()> bind_shown;
        // Where the chat window goes: above the game view, over the whole window.
        PopupLayer* layer = nullptr;
    };

    CustomerService(IGameHost& launcher, IWebSession& web, Frame frame);
    ~CustomerService();
    CustomerService(const CustomerService&) = delete;
    CustomerService& operator=(const CustomerService&) = delete;

    // StartCustomerService: a text without "|" changes nothing.
    void Start(const std::string& text);
    // The window's width changed: the button is placed again.
    void OnResize();
    // Puts the button into a fresh layout of a window `width` pixels wide.
    void ApplyPlacement(TitleBarLayout& layout, int width) const;
    // A press on the button.
    void OnClick();
    // WM_SERVICE_CLOSE, posted by the chat window.
    void PostServiceClose();
    // The boss key hid the game window, or showed it again. No chat opens
    // while the window is hidden: only an open one is told.
    void SetChatHidden(bool hidden) {
        if (m_pVipWnd) m_pVipWnd->SetHidden(hidden);
    }
    // Ends every timer and worker and lets go of the plug-in's notifications.
    void Close();

    // Service data is present: the button is in the title bar and takes clicks.
    bool DataPresent() const { return m_data.has_value(); }
    bool ButtonDrawn() const { return DataPresent() && m_blink.ButtonDrawn(); }

    // What tests look at.
    bool Blinking() const { return m_bServiceBlink != 0; }
    bool BlinkWaitsForShow() const { return m_showConnection.connected(); }
    bool LinkOpen() const { return m_bLinkOpen != 0; }
    bool HeartbeatOn() const { return m_bHeartbeat.load() != 0; }
    bool ChatOpen() const { return static_cast<bool>(m_pVipWnd); }
    const std::string& ServiceLink() const { return m_strServiceLink; }
    // The heartbeat workers that have not ended yet: the window's own, and
    // replaced ones still winding down.
    size_t HeartbeatWorkers() const { return (m_heartbeat ? 1 : 0) + m_stopping.size(); }
    bool BlinkTimerRunning() const { return m_blinkTimer.connected(); }
    // A desktop notification is out that the player has not answered yet.
    bool NoticeOut() const { return m_noticeOut; }
    bool AskingForAttention() const { return m_attention; }
    const std::string& AgentName() const { return m_agent; }

private:
    bool InitServicePlugin();
    void StartHeartbeat(const HeartbeatData& data);
    // Tells the running heartbeat to stop; it winds down on its own thread.
    void RetireHeartbeat();
    // Lets go of the workers that have ended.
    void PruneHeartbeats();
    bool RequestServiceLink(bool show);
    void OnServiceBlink(std::string text);
    void StartBlink();
    bool BlinkStep();
    void StopBlink();
    void OnServiceShow(bool show);
    void OnServiceClose();
    void DragChat(int dx, int dy);
    // Takes the chat window off the game window and closes it.
    void DropChat();
    // setacc: none (after the player was told) when it cannot be called.
    std::optional<bool> SetAcc();
    // Tells a player who is not looking at the game window that a message
    // came: a desktop notification, or the notification icon's call for
    // attention while the boss key hides the game.
    void Announce();
    void OnAgent(const std::string& agent);
    // The player saw the chat: the next message may be announced again.
    void ChatSeen();
    void EndAttention();

    IGameHost& m_launcher;
    IWebSession& m_web;
    Frame m_frame;
    // The plug-in of the client's folder. Each window finds it for itself: the
    // library is loaded once by the system and never unloaded.
    ServicePluginLoader m_plugins;
    ServicePlugin* m_plugin = nullptr;

    std::optional<ServiceData> m_data;
    bool m_placedBesideBind = false;
    std::string m_strServiceLink;
    int m_bLinkOpen = 0;
    int m_bServiceBlink = 0;
    ServiceBlink m_blink;
    sigc::connection m_blinkTimer;
    sigc::connection m_showConnection;
    std::unique_ptr<IServiceChat> m_pVipWnd;
    // The agent the chat page named last; empty until it does.
    std::string m_agent;
    std::unique_ptr<DesktopNotification> m_notice;
    bool m_noticeOut = false;
    bool m_attention = false;
    sigc::connection m_mapConnection;

    // Before the workers, which read it until they are joined.
    std::atomic<int> m_bHeartbeat{1};
    // One heartbeat reports for the window: each start replaces it.
    std::unique_ptr<HeartbeatWorker> m_heartbeat;
    // Replaced ones, told to stop, until they have ended.
    std::vector<std::unique_ptr<HeartbeatWorker>> m_stopping;
    // Counts the heartbeat starts: a cookie read that answers after a later
    // start makes no worker.
    uint64_t m_heartbeatStarts = 0;

    uint64_t m_notifications = 0;
    bool m_closed = false;
    // Says that the plug-in cannot be reached; one such box at a time.
    MessageBox m_box;
    // Cookie reads answer later; they find out here whether we are still there.
    LifeToken m_life;
    PostTarget m_post;
};

}  // namespace zelvane
