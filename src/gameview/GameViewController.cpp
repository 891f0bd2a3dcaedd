#include "gameview/GameViewController.h"

#include <gdk/gdkx.h>
#include <utility>

#include "viewwire/ViewCommands.h"
#include "viewwire/ViewWire.h"

namespace zelvane {
namespace {

HostErrorText LaunchFailureText(GameViewLaunch::Outcome outcome) {
    if (outcome == GameViewLaunch::Outcome::kHostMissing) {
        return {"无法启动游戏画面", "游戏画面程序不见了，请重新安装客户端。"};
    }
    return {"无法启动游戏画面", "游戏画面程序未能启动。"};
}

}  // namespace

GameViewController::GameViewController() : m_area(Gtk::ORIENTATION_VERTICAL) {
    m_channel.set_on_message([this](const ViewMessage& m) { OnMessage(m.code, m.text); });
    m_channel.set_on_closed([this] { OnHostEnded(); });
    // The game area stays when the host goes, so a new host has a place to
    // embed in; by default a socket destroys itself with its plug.
    m_socket.signal_plug_removed().connect([] { return true; }, false);
    m_socket.signal_plug_added().connect([this] { OnPlugAdded(); });
    m_area.pack_start(m_socket, true, true);
    m_area.pack_start(m_panel, true, true);
    m_socket.show();
    m_panel.set_on_retry([this] { Retry(); });
    m_area.show();
}

GameViewController::~GameViewController() {
    Close();
}

GameViewLaunch GameViewController::Start(const std::string& moduleDir, unsigned long socketXid,
                                         const std::string& address, GameViewStandby* standby) {
    m_moduleDir = moduleDir;
    m_standby = standby;
    m_socketXid = socketXid;
    m_address = address;
    return Launch();
}

std::optional<GameViewLaunch> GameViewController::Restart() {
    if (!NeedsRestart()) return std::nullopt;
    return Launch();
}

void GameViewController::Retry() {
    std::optional<GameViewLaunch> launch = Restart();
    if (launch && m_onRestart) m_onRestart(*launch);
}

GameViewLaunch GameViewController::Launch() {
    m_serving = false;
    m_hostEnded = false;
    m_startFailed = false;
    const unsigned launch = ++m_launches;
    // A host that dies before it says a word is heard of by its exit too.
    GameViewLaunch result = LaunchGameView(
        m_moduleDir, m_socketXid, m_address, m_channel,
        [self = WatchedPtr(this, m_life), launch] {
            GameViewController* alive = self.get();
            if (alive && alive->m_launches == launch) alive->OnHostExited();
        },
        std::exchange(m_standby, nullptr));
    if (!result) {
        m_startFailed = true;
        ShowPanel(LaunchFailureText(result.outcome));
        return result;
    }
    m_serving = true;
    // A new host's page starts with its sound: nothing of the last host's
    // is left.
    m_pageAudio = {};
    if (m_onStarted) m_onStarted();
    if (m_pageHidden) Send(VIEW_CMD_HIDE_PAGE, "");
    return result;
}

void GameViewController::ShowPanel(HostErrorText text) {
    m_panel.set_text(std::move(text));
    m_socket.hide();
    m_panel.show();
}

std::optional<unsigned long> GameViewController::ViewId() const {
    GtkSocket* socket = const_cast<GtkSocket*>(m_socket.gobj());
    GdkWindow* plug = gtk_socket_get_plug_window(socket);
    if (!plug || !GDK_IS_X11_WINDOW(plug)) return std::nullopt;
    return gdk_x11_window_get_xid(plug);
}

bool GameViewController::Send(uint32_t code, const std::string& text) {
    if (!m_serving) return false;
    if (m_channel.Send(code, text)) return true;
    // A host that stopped reading has been hung up on.
    if (!m_channel.connected()) OnHostEnded();
    return false;
}

bool GameViewController::SendCookies(const std::string& lines) {
    const std::vector<std::string> batches = CookieBatches(lines, kMaxViewText);
    for (size_t i = 0; i < batches.size(); ++i) {
        const bool last = i + 1 == batches.size();
        if (!Send(last ? VIEW_CMD_COOKIES : VIEW_CMD_COOKIES_MORE, batches[i])) return false;
    }
    return true;
}

void GameViewController::SetPageHidden(bool hidden) {
    if (m_pageHidden == hidden) return;
    m_pageHidden = hidden;
    Send(hidden ? VIEW_CMD_HIDE_PAGE : VIEW_CMD_SHOW_PAGE, "");
}

void GameViewController::OnMessage(uint32_t code, const std::string& text) {
    if (code == VIEW_CMD_PAGE_AUDIO) {
        m_pageAudio = {text.starts_with("1,"), text.ends_with(",1")};
        return;
    }
    if (m_onReport) m_onReport(code, text);
}

void GameViewController::OnPlugAdded() {
    // Our page gives way once the host's view is in: until then it says
    // what went wrong before.
    m_panel.hide();
    m_socket.show();
}

void GameViewController::OnHostExited() {
    if (m_closed) return;
    // Whatever it left on the channel is not read any more.
    m_channel.Close();
    OnHostEnded();
}

void GameViewController::OnHostEnded() {
    if (m_closed || m_hostEnded) return;
    // Runs inside the channel's callback: the channel is left as it is and
    // is replaced by the next start.
    m_serving = false;
    m_hostEnded = true;
    ShowPanel({"游戏画面已停止运行", "显示游戏的程序意外退出了。"});
}

void GameViewController::Close() {
    if (m_closed) return;
    m_closed = true;
    if (m_serving) m_channel.Send(VIEW_CMD_CLOSE, "");
    m_channel.Close();
    m_serving = false;
}

}  // namespace zelvane
