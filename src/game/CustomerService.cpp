#include "game/CustomerService.h"

#include <gdkmm/window.h>
#include <glibmm/main.h>
#include <gtkmm/icontheme.h>

#include <algorithm>

#include "base/Text.h"
#include "net/PortalEndpoints.h"
#include "platform/MessageBox.h"
#include "service/ServiceNotify.h"
#include "service/ServicePlugin.h"
#include "skin/SkinImage.h"

namespace zelvane {
namespace {

// ongetlok missing: ends in an ASCII "!".
constexpr const char* kNoOnGetLok = "DLL函数寻找失败!";
// setacc missing: ends in a full-width "！".
constexpr const char* kNoSetAcc = "DLL函数寻找失败！";

// The chat window's size and its strip's height.
constexpr int kChatWidth = 831;
constexpr int kChatHeight = 673;
constexpr int kChatStrip = 30;

// The desktop notification of an agent's message.
constexpr const char* kNoticeSummary = "客服消息";
// The program's icon where the package installed it in the icon theme: the
// desktop entry's id; else the window icon's picture goes along.
constexpr const char* kIconName = "org.zelvane.Zelvane";
constexpr int kIconPicture = 148;
constexpr const char* kNoticeApp = "Vantoro Velmira";

TrayPixmap IconPixels() {
    std::unique_ptr<SkinImage> icon;
    if (!LoadSkinPng(kIconPicture, icon) || !icon->decoded()) return {};
    const Cairo::RefPtr<Cairo::ImageSurface>& pixels = icon->surface();
    pixels->flush();
    return TrayPixmapFromCairo(pixels->get_data(), icon->width(), icon->height(),
                               pixels->get_stride());
}

}  // namespace

SkinRect ServiceChatPlace(int width, int height, int chat_width, int chat_height) {
    const int x = (width - chat_width) / 2, y = (height - chat_height) / 2;
    return {x, y, x + chat_width, y + chat_height};
}

std::optional<std::string> CheckedServiceLink(std::string_view bytes) {
    std::string link = OutsideText(bytes, kServiceLinkChars);
    // Unchanged only when it was valid and short enough.
    if (link != bytes) return std::nullopt;
    return link;
}

SkinRect DragServiceChat(const SkinRect& place, int dx, int dy, int width, int height,
                         int strip_height) {
    const auto within = [](int value, int low, int high) {
        return std::clamp(value, std::min(low, high), std::max(low, high));
    };
    const int x = within(place.left + dx, 0, width - place.width());
    const int y = within(place.top + dy, 0, height - strip_height);
    return {x, y, x + place.width(), y + place.height()};
}

CustomerService::CustomerService(IGameHost& launcher, IWebSession& web, Frame frame)
    : m_launcher(launcher),
      m_web(web),
      m_frame(std::move(frame)),
      m_plugins(launcher.module_dir()) {
    // The plug-in may call at any time from any thread: the text only
    // travels to this thread, and is dropped once the window has closed.
    // Its text is checked here, where it enters, and travels as valid UTF-8.
    m_notifications = ServiceNotifications::Attach([post = &m_post, this](std::string bytes) {
        post->Post([this, text = OutsideText(bytes, kServiceLinkChars)]() mutable {
            OnServiceBlink(std::move(text));
        });
    });
}

CustomerService::~CustomerService() {
    Close();
}

void CustomerService::Start(const std::string& text) {
    std::optional<ServiceData> data = SplitServiceText(text);
    if (!data || m_closed) return;
    m_data = std::move(data);
    if (InitServicePlugin()) {
        if (!m_plugin->OnGetLok(&OnServiceNotify)) {
            m_box.Show(m_frame.window, {kNoOnGetLok, kAppTitle});
        }
    }
    // The button shows with the data whether or not the plug-in is ready: a
    // click then tells the player that the service cannot be reached.
    m_placedBesideBind = m_frame.bind_shown();
    m_frame.relayout();
    m_frame.invalidate_title();
    StopBlink();
    StartHeartbeat({(*m_data)[1], (*m_data)[2], (*m_data)[3]});
}

bool CustomerService::InitServicePlugin() {
    if (!m_plugin) m_plugin = m_plugins.Load();
    return m_plugin && m_plugin->Init(m_launcher.hosts().service, *m_data);
}

void CustomerService::StartHeartbeat(const HeartbeatData& data) {
    // A start replaces the window's heartbeat, also one whose cookies are
    // still being read: only the latest start's read makes a worker.
    const uint64_t start = ++m_heartbeatStarts;
    RetireHeartbeat();
    // The heartbeat speaks for the player's portal session: it carries the
    // cookies the launcher's web engine holds for the portal.
    const std::string portal = m_launcher.hosts().portal;
    m_web.ReadCookies(HostOrigin(portal) + "/", [this, life = m_life.watch(), portal, data,
                                                 start](std::vector<HttpCookie> cookies) {
        if (!life || start != m_heartbeatStarts) return;
        HttpClientOptions http;
        http.cookies = std::move(cookies);
        // Workers are joined in Close, before the post target goes.
        auto ended = [post = &m_post, this] { post->Post([this] { PruneHeartbeats(); }); };
        m_heartbeat = std::make_unique<HeartbeatWorker>(portal, data, m_bHeartbeat,
                                                        HeartbeatWorker::kDefaultPause,
                                                        std::move(http), std::move(ended));
    });
}

void CustomerService::RetireHeartbeat() {
    PruneHeartbeats();
    if (!m_heartbeat) return;
    // Joining here could hold the window up for as long as a request takes
    // to give up; the worker says when it has ended instead.
    m_heartbeat->RequestStop();
    m_stopping.push_back(std::move(m_heartbeat));
}

void CustomerService::PruneHeartbeats() {
    std::erase_if(m_stopping, [](const auto& worker) { return worker->Ended(); });
    if (m_heartbeat && m_heartbeat->Ended()) m_heartbeat.reset();
}

void CustomerService::OnResize() {
    if (!m_data) return;
    m_placedBesideBind = m_frame.bind_shown();
}

void CustomerService::ApplyPlacement(TitleBarLayout& layout, int width) const {
    // Once placed, the button stays where it is when the bind button goes,
    // until the next start-up or resize places it again.
    if (m_data) PlaceServiceButton(layout, width, m_placedBesideBind);
}

std::optional<bool> CustomerService::SetAcc() {
    std::optional<bool> ready = m_plugin ? m_plugin->SetAcc(*m_data) : std::nullopt;
    if (!ready) m_box.Show(m_frame.window, {kNoSetAcc, kAppTitle});
    return ready;
}

void CustomerService::OnClick() {
    if (!m_data || m_closed) return;
    ChatSeen();
    if (m_pVipWnd) {
        m_pVipWnd->Show();
        return;
    }
    if (SetAcc().value_or(false)) RequestServiceLink(true);
}

bool CustomerService::RequestServiceLink(bool show) {
    std::optional<std::string> link = m_plugin ? m_plugin->SetLnk(*m_data) : std::nullopt;
    if (link) link = CheckedServiceLink(*link);
    if (!link) return false;
    m_strServiceLink = std::move(*link);
    m_bLinkOpen = 1;
    m_post.Post([this, show] { OnServiceShow(show); });
    return true;
}

void CustomerService::OnServiceBlink(std::string text) {
    if (m_closed) return;
    m_strServiceLink = std::move(text);
    m_bServiceBlink = 1;
    if (m_frame.window->get_visible()) {
        StartBlink();
    } else if (!m_showConnection.connected()) {
        // Hidden by the boss key: the blinking starts when the window is back,
        // and nothing waits for it meanwhile.
        m_showConnection = m_frame.window->signal_show().connect([this] {
            m_showConnection.disconnect();
            StartBlink();
        });
    }
    Announce();
}

void CustomerService::Announce() {
    if (!m_data) return;
    Gtk::Window& window = *m_frame.window;
    if (m_launcher.GameHiddenByBossKey()) {
        // The key's purpose is discretion: nothing pops up; the icon, which
        // brings the game back, asks for attention until it is back.
        if (m_attention) return;
        m_attention = true;
        m_launcher.AskForAttention(true);
        // Back on screen, whichever way: shown again, or raised from the task
        // bar where the key minimised it.
        m_mapConnection = window.signal_map_event().connect([this](GdkEventAny*) {
            EndAttention();
            return false;
        });
        return;
    }
    const Glib::RefPtr<Gdk::Window> surface = window.get_window();
    const bool minimised = surface && (surface->get_state() & Gdk::WINDOW_STATE_ICONIFIED);
    if (m_noticeOut || !window.get_visible() || (window.is_active() && !minimised)) return;
    if (!m_notice) {
        DesktopNotification::Options options;
        options.app_name = kNoticeApp;
        if (Gtk::IconTheme::get_default()->has_icon(kIconName)) {
            options.icon_name = kIconName;
        } else {
            options.icon = IconPixels();
        }
        options.on_default = [this](const std::string& activation_token) {
            // As a click on the service button, in a window that is back.
            m_launcher.ShowGameWindow(activation_token);
            OnClick();
        };
        m_notice = std::make_unique<DesktopNotification>(std::move(options));
    }
    m_noticeOut = true;
    m_notice->Show(kNoticeSummary, m_agent);
}

void CustomerService::OnAgent(const std::string& agent) {
    if (agent == m_agent) return;
    m_agent = agent;
    // The page names the agent after the message came: the notification the
    // player has not answered yet says who wrote, in place of the old one.
    if (m_noticeOut && m_notice) m_notice->Show(kNoticeSummary, m_agent);
}

void CustomerService::ChatSeen() {
    m_noticeOut = false;
    if (m_notice) m_notice->Withdraw();
}

void CustomerService::EndAttention() {
    m_mapConnection.disconnect();
    if (!m_attention) return;
    m_attention = false;
    m_launcher.AskForAttention(false);
}

void CustomerService::StartBlink() {
    if (m_closed || !m_data) return;
    if (m_bLinkOpen == 0) {
        SetAcc();
        RequestServiceLink(false);
    }
    // A close that came in meanwhile ended this message's blinking.
    if (m_bServiceBlink == 0 || m_blinkTimer.connected()) return;
    m_blink.Start();
    m_blinkTimer = Glib::signal_timeout().connect(sigc::mem_fun(*this, &CustomerService::BlinkStep),
                                                  ServiceBlink::kPeriodMs);
    m_frame.invalidate_title();
}

bool CustomerService::BlinkStep() {
    if (m_bServiceBlink == 0) {
        StopBlink();
        return false;
    }
    m_blink.Tick();
    m_frame.invalidate_title();
    return true;
}

void CustomerService::StopBlink() {
    m_bServiceBlink = 0;
    m_showConnection.disconnect();
    m_blinkTimer.disconnect();
    if (!m_blink.running()) return;
    m_blink.Stop();
    // The paint draws the button as usual again.
    m_frame.invalidate_title();
}

void CustomerService::OnServiceShow(bool show) {
    if (m_closed) return;
    if (m_pVipWnd) {
        m_pVipWnd->Show();
        return;
    }
    ServiceChatOptions options;
    options.link = m_strServiceLink;
    options.show_on_load = show;
    options.on_close = [this] { PostServiceClose(); };
    options.on_agent_offline = [this] { StopBlink(); };
    options.on_drag = [this](int dx, int dy) { DragChat(dx, dy); };
    options.exit_prompt = [this] { m_launcher.ConfirmExit(); };
    options.on_agent = [this](const std::string& agent) { OnAgent(agent); };
    m_pVipWnd = m_web.MakeServiceChat(std::move(options));
    if (!m_pVipWnd) {
        g_debug("No chat window to open on %s", m_strServiceLink.c_str());
        return;
    }
    if (m_frame.layer) {
        const int width = m_frame.window->get_allocated_width(),
                  height = m_frame.window->get_allocated_height();
        m_frame.layer->put(m_pVipWnd->widget(),
                           ServiceChatPlace(width, height, kChatWidth, kChatHeight),
                           show ? PopupLayer::Wait::kUntilMapped : PopupLayer::Wait::kNone);
    }
}

void CustomerService::DragChat(int dx, int dy) {
    if (!m_pVipWnd || !m_frame.layer) return;
    Gtk::Widget& face = m_pVipWnd->widget();
    m_frame.layer->move(face, DragServiceChat(m_frame.layer->place_of(face), dx, dy,
                                              m_frame.window->get_allocated_width(),
                                              m_frame.window->get_allocated_height(), kChatStrip));
}

void CustomerService::DropChat() {
    std::unique_ptr<IServiceChat> chat = std::move(m_pVipWnd);
    if (!chat) return;
    if (m_frame.layer) m_frame.layer->remove(chat->widget());
    chat->Close();
}

void CustomerService::PostServiceClose() {
    m_post.Post([this] { OnServiceClose(); });
}

void CustomerService::OnServiceClose() {
    if (m_closed) return;
    DropChat();
    StopBlink();
    m_bHeartbeat = 0;
    m_bLinkOpen = 0;
    // The exchange is over: the next agent may be another one.
    m_agent.clear();
    ChatSeen();
}

void CustomerService::Close() {
    if (m_closed) return;
    m_closed = true;
    // After this no notification reaches the window; one under way has been
    // queued already and is dropped with the post target.
    ServiceNotifications::Detach(m_notifications);
    m_life.End();
    m_box.Close();
    m_showConnection.disconnect();
    m_blinkTimer.disconnect();
    EndAttention();
    m_notice.reset();
    DropChat();
    // The plug-in has no one to tell any more: it stops its network work.
    if (m_plugin) m_plugin->OnGetLok(nullptr);
    // Every worker is told first, so they wind down together.
    RetireHeartbeat();
    for (auto& worker : m_stopping) worker->RequestStop();
    m_stopping.clear();
}

}  // namespace zelvane
