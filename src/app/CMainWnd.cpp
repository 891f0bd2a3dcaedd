#include "app/CMainWnd.h"

#include <gdk/gdk.h>
#include <gdkmm/display.h>
#include <gdkmm/general.h>
#include <glibmm/main.h>

#include <cmath>

#include "accessible/SkinAccessible.h"
#include "app/ClientConfig.h"
#include "platform/FaceDrag.h"
#include "platform/MessageBox.h"
#include "platform/Screen.h"
#include "platform/SkinPixbuf.h"

namespace zelvane {
namespace {

constexpr const char* kWindowText = "VantoroVelmira";
// The program's name as desktops and screen readers give it.
constexpr const char* kAccessibleName = "Vantoro Velmira";

}  // namespace

CMainWnd::CMainWnd(Options options)
    : m_options(std::move(options)),
      m_face(m_options.preload),
      m_bossKey([this](const WindowActivation& activation) { ToggleBossKey(activation); },
                [this] { CheckBossKeyWayBack(); }),
      m_bossHide([this] { TellNoWayBack(); }) {
    m_bPortalCreated = m_options.mode == StartMode::kNormal ? 1 : 0;
    m_strModuleDir = m_options.module_dir.empty() ? ModuleDir() : m_options.module_dir;

    set_decorated(false);
    set_app_paintable(true);
    set_resizable(false);
    // With a compositing manager the face keeps its soft per-pixel edges.
    // Without one, transparent pixels would show black, so the window is cut to
    // the face's outline instead (below).
    const bool composited = get_screen()->is_composited();
    if (auto visual = get_screen()->get_rgba_visual(); visual && composited) {
        gtk_widget_set_visual(GTK_WIDGET(gobj()), visual->gobj());
    }
    add_events(Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
    add(m_fixed);
    m_fixed.show();

    m_hIcon = SkinPixbuf(m_face.icon());
    if (m_hIcon) set_icon(m_hIcon);
    // A laptop's screen less its panel can be smaller than the face: the face
    // is then drawn smaller, so that all of it is on screen and above the
    // panel.
    const LauncherPlace place =
        PlaceLauncher(m_face.width(), m_face.height(), PrimaryMonitor(), PrimaryWorkArea());
    m_face.SetScale(place.scale);
    m_nWidth = place.rect.width;
    m_nHeight = place.rect.height;

    // Clicks on the transparent margins reach the desktop below.
    if (cairo_region_t* shape = m_face.TakeShape(m_options.preload)) {
        if (!composited) gtk_widget_shape_combine_region(GTK_WIDGET(gobj()), shape);
        gtk_widget_input_shape_combine_region(GTK_WIDGET(gobj()), shape);
        cairo_region_destroy(shape);
    }

    set_size_request(m_nWidth, m_nHeight);
    resize(std::max(m_nWidth, 1), std::max(m_nHeight, 1));
    move(place.rect.x, place.rect.y);

    set_title(kWindowText);
    // The face's buttons for screen readers, each with its click's action.
    AttachSkinAccessible(
        *this, kAccessibleName,
        {{SkinName("最小化"), [this] { return m_face.buttons().rect(LauncherFace::kMinButton); },
          [this] { iconify(); }},
         {SkinName("关闭"), [this] { return m_face.buttons().rect(LauncherFace::kCloseButton); },
          [this] { ConfirmExit(); }}});
    Compose();

    LauncherConfig config =
        m_options.config ? std::move(*m_options.config) : ReadLauncherConfig(m_strModuleDir);
    m_options.config.reset();
    m_strIniPath = std::move(config.ini_path);
    m_signIn.SetUid(std::move(config.client.uid));
    m_signIn.SetSuid(std::move(config.client.suid));
    m_nHotkey = config.client.hotkey;
    m_strHotkeyName = std::move(config.client.hotkey_name);
    m_hosts = std::move(config.hosts);

    // A hidden start has nothing on screen but the icon; a normal start adds it
    // right after the first frame.
    if (m_options.mode == StartMode::kHidden) AddTrayIcon();

    if (m_nHotkey != -1) RegisterBossKey(m_nHotkey);

    // The preload belongs to start-up and does not outlive it.
    m_options.preload = nullptr;
}

CMainWnd::~CMainWnd() {
    DetachSkinAccessible(*this);
    m_bossHide.Forget();
    m_trayLater.disconnect();
    m_firstInput.reset();
    // The game window and the portal dialog go before the launcher they read.
    m_pGameWnd.reset();
    if (m_pPortalDlg) m_fixed.remove(m_pPortalDlg->widget());
    m_pPortalDlg.reset();
    m_tray.reset();
}

// The whole face is drawn anew, off screen, at the next frame: GTK buffers
// every frame of a window, so no picture of our own is kept in between.
void CMainWnd::Compose() {
    queue_draw();
}

bool CMainWnd::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    if (!m_firstFrameDrawn) {
        // What the player does not see at once waits until the face is on
        // screen: the notification icon and the web view.
        m_firstFrameDrawn = true;
        // The web module loads while the frame travels to the screen; the
        // UI thread mostly waits for the display server meanwhile.
        if (m_bPortalCreated == 1 && !m_pPortalDlg && m_options.peers.preload_portal) {
            m_options.peers.preload_portal();
        }
        m_post.Post([this] {
            if (m_closing) return;
            // The web view costs the UI thread a while to set up; the face
            // comes first. The page is what the player waits for: the icon,
            // whose bus calls and X requests compete with the web process
            // starting, follows the page, or comes anyway when the page is
            // slow or there is none.
            if (m_bPortalCreated == 1 && !m_pPortalDlg) CreatePortalDialog();
            if (m_tray) return;
            if (!m_pPortalDlg) {
                AddTrayIcon();
                return;
            }
            m_trayLater = Glib::signal_timeout().connect_seconds(
                [this] {
                    if (!m_tray) AddTrayIcon();
                    return false;
                },
                kTrayAtLatestSeconds);
        });
    }
    m_face.Paint(cr);
    // The portal dialog on top.
    return Gtk::Window::on_draw(cr);
}

void CMainWnd::SetHandCursor(bool hand) {
    if (hand == m_handCursor || !get_window()) return;
    m_handCursor = hand;
    get_window()->set_cursor(hand ? Gdk::Cursor::create(get_display(), "pointer")
                                  : Glib::RefPtr<Gdk::Cursor>());
}

bool CMainWnd::on_motion_notify_event(GdkEventMotion* event) {
    HoverButtons::Move move = m_face.OnMove(static_cast<int>(event->x), static_cast<int>(event->y));
    if (move.redraw) Compose();
    SetHandCursor(move.hit >= 0);
    return Gtk::Window::on_motion_notify_event(event);
}

bool CMainWnd::on_button_press_event(GdkEventButton* event) {
    if (event->button == 1 && event->type == GDK_BUTTON_PRESS) {
        m_face.OnPress(static_cast<int>(event->x), static_cast<int>(event->y));
    }
    if (DragFromFace(*this, *event, m_face.buttons())) return true;
    return Gtk::Window::on_button_press_event(event);
}

bool CMainWnd::on_button_release_event(GdkEventButton* event) {
    if (event->button == 1) {
        const LauncherFace::Action action =
            m_face.OnRelease(static_cast<int>(event->x), static_cast<int>(event->y));
        if (action != LauncherFace::Action::kNone) {
            Compose();
            if (action == LauncherFace::Action::kClose) {
                ConfirmExit();
            } else {
                iconify();
            }
            return true;
        }
    }
    return Gtk::Window::on_button_release_event(event);
}

bool CMainWnd::on_delete_event(GdkEventAny*) {
    CloseLauncher();
    return true;
}

void CMainWnd::on_show() {
    if (!m_closing) {
        if (m_bPortalCreated == 0) {
            // The first show of a hidden start brings the portal to life.
            CreatePortalDialog();
            m_bPortalCreated = 1;
        }
        if (m_pPortalDlg) {
            // However the launcher comes back, what the boss key silenced
            // has its sound again.
            m_pPortalDlg->SetHidden(false);
            if (m_signIn->m_bPageLoading == 0) {
                m_pPortalDlg->widget().show();
            } else {
                m_pPortalDlg->widget().hide();
            }
        }
    }
    Gtk::Window::on_show();
}

void CMainWnd::on_hide() {
    if (!m_closing && m_pPortalDlg) m_pPortalDlg->widget().hide();
    Gtk::Window::on_hide();
}

void CMainWnd::CreatePortalDialog() {
    if (!m_options.peers.make_portal) return;
    m_pPortalDlg = m_options.peers.make_portal(*this);
    if (!m_pPortalDlg) return;
    // A child of the launcher, so it follows every move of the face.
    Gtk::Widget& portal = m_pPortalDlg->widget();
    // On a face drawn smaller, the page is drawn smaller with it and keeps
    // the layout it was made for. Its size is rounded up: a page laid out a
    // pixel short of its size gets scroll bars.
    const double scale = m_face.scale();
    const SkinRect place = m_face.InWindow(m_rcPortal);
    const int width = static_cast<int>(std::ceil(m_rcPortal.width() * scale));
    const int height = static_cast<int>(std::ceil(m_rcPortal.height() * scale));
    if (scale != 1.0) m_pPortalDlg->SetScale(width, height, scale);
    portal.set_size_request(width, height);
    m_fixed.put(portal, place.left, place.top);
    portal.hide();
}

void CMainWnd::AddTrayIcon() {
    m_trayLater.disconnect();
    LauncherTray::Options tray;
    tray.icon = m_hIcon;
    tray.pixmaps = LauncherTray::PixmapsOf(m_face.icon());
    tray.on_show = [this] { OnTrayDoubleClick(); };
    tray.on_exit = [this] { OnTrayExit(); };
    // Only a launcher on screen is raised with the menu.
    tray.on_menu = [this] {
        if (get_visible()) present();
    };
    tray.on_shown_changed = [this] { CheckBossKeyWayBack(); };
    m_tray = std::make_unique<LauncherTray>(std::move(tray));
}

bool CMainWnd::OnTrayButton(GdkEventButton* event) {
    return m_tray && m_tray->OnButton(event);
}

void CMainWnd::OnTrayDoubleClick() {
    // The icon gives back what the boss key took away: where the key cannot
    // be pressed again (a Wayland session), the icon is the only way back.
    const bool game_hidden = m_bossHide.hidden() == BossHidden::kGame;
    m_bossHide.Forget();
    // The launcher is shown even while the game window is open.
    BossKeyHiding::Bring(game_hidden && m_pGameWnd ? m_pGameWnd->window() : *this);
}

void CMainWnd::AskForAttention(bool ask) {
    if (m_tray) m_tray->SetNeedsAttention(ask);
}

void CMainWnd::ShowGameWindow(const std::string& activation_token) {
    if (!m_pGameWnd) return;
    if (m_bossHide.hidden() == BossHidden::kGame) m_bossHide.Forget();
    WindowActivation activation;
    activation.token = activation_token;
    BossKeyHiding::Bring(m_pGameWnd->window(), activation);
}

void CMainWnd::OnTrayExit() {
    // Deferred: the menu that runs this is torn down by the close.
    m_post.Post([this] { CloseLauncher(); });
}

void CMainWnd::CloseLauncher() {
    if (m_closing) return;
    m_closing = true;
    m_exitBox.Close();
    m_firstInput.reset();
    m_tray.reset();
    if (m_pPortalDlg) {
        m_pPortalDlg->Close();
        m_fixed.remove(m_pPortalDlg->widget());
        m_pPortalDlg.reset();
    }
    m_face.Reset();
    m_bossKey.Release();
    hide();
    if (m_options.on_closed) m_options.on_closed();
}

bool CMainWnd::BossKeyCanReturn() const {
    return !X11Hotkey::OnlyWhileFocused() || m_bossKey.portal_ready() ||
           (m_tray && m_tray->shown());
}

void CMainWnd::CheckBossKeyWayBack() {
    if (m_closing || BossKeyCanReturn()) return;
    if (m_bPortalCreated == 0 && !get_visible()) {
        // A hidden start is out of sight the way the key's hiding is: on a
        // Wayland desktop with no tray and no portal it would be a program
        // running where the player can never reach it.
        if (m_tray && m_tray->kind() != TrayKind::kNone && !m_bossKey.portal_pending()) {
            BossKeyHiding::Bring(*this);
        }
        return;
    }
    if (!m_bossHide.withdrawn()) return;
    const bool game = m_bossHide.hidden() == BossHidden::kGame;
    m_bossHide.Forget();
    // The launcher's page gets its sound back as it shows; the game window's
    // own show does the same for the game.
    BossKeyHiding::Bring(game && m_pGameWnd ? m_pGameWnd->window() : *this);
}

void CMainWnd::TellNoWayBack() {
    if (m_toldNoWayBack) return;
    m_toldNoWayBack = true;
    ShowNoticeBox(
        {"此桌面无法隐藏窗口后再把它找回：既没有通知区域图标，也没有全局快捷键，"
         "所以老板键让窗口留在原处。\n"
         "在有通知区域（系统托盘）或支持全局快捷键的桌面上，老板键可以隐藏窗口，"
         "再按一次即可找回。",
         "老板键", MbButtons::kOk, MbIcon::kInformation});
}

void CMainWnd::ToggleBossKey(const WindowActivation& activation) {
    Gtk::Window& target = m_pGameWnd ? m_pGameWnd->window() : *this;
    const bool game = m_pGameWnd != nullptr;
    m_bossHide.Toggle(
        target, game ? BossHidden::kGame : BossHidden::kLauncher, BossKeyCanReturn(),
        [&] {
            if (game) {
                m_pGameWnd->SetBossHidden();
            } else if (m_pPortalDlg) {
                m_pPortalDlg->SetHidden(true);
            }
        },
        activation);
}

void CMainWnd::RegisterBossKey(int packed) {
    m_bossKey.Register(packed);
}

bool CMainWnd::ReplaceBossKey(int packed, std::string name) {
    // A key that cannot be grabbed leaves the old one gone, yet the stored
    // value as it was.
    if (!m_bossKey.Replace(packed)) return false;
    m_nHotkey = packed;
    m_strHotkeyName = std::move(name);
    return true;
}

void CMainWnd::ConfirmExit() {
    MessageBoxRequest request{"确定要退出吗？", "退出提示", MbButtons::kOkCancel,
                              MbIcon::kQuestion};
    // Asked once however often the player asks to leave meanwhile.
    m_exitBox.Show(nullptr, request, [this](MbResult result) {
        if (result == MbResult::kOk) CloseLauncher();
    });
}

void CMainWnd::OpenGame(GameInfo game) {
    if (m_pGameWnd) {
        // A game runs already, hidden by the boss key while the launcher came
        // back from the notification icon: picking a server means playing on,
        // so that game comes back as it was.
        m_bossHide.Forget();
        BossKeyHiding::Bring(m_pGameWnd->window());
        hide();
        return;
    }
    m_signIn.SetServerName(game.server_name);
    if (m_options.peers.make_game) {
        m_pGameWnd = m_options.peers.make_game(*this, game);
        if (m_pGameWnd) {
            if (m_bMaximizeGame) m_pGameWnd->Maximize();
            m_pGameWnd->window().show();
        }
    }
    hide();
}

void CMainWnd::PostCloseGame() {
    m_post.Post([this] { OnCloseGame(); });
}

void CMainWnd::OnCloseGame() {
    if (m_bossHide.hidden() == BossHidden::kGame) m_bossHide.Forget();
    if (m_pGameWnd) {
        m_pGameWnd->Close();
        m_pGameWnd.reset();
    }
    if (m_pPortalDlg) m_pPortalDlg->Reload();
    show();
    present();
    // Back at the server list: the next game can have its host ready too.
    if (m_pPortalDlg) PortalPageShown();
}

void CMainWnd::PortalPageShown() {
    if (!m_tray && !m_closing) AddTrayIcon();
    // Not at once: the page's own loading has the machine first, and a
    // launcher nobody uses costs no host. Signing in and picking a server
    // take the player longer than the host takes to come up.
    if (m_pGameWnd || !m_options.peers.prestart_game_view || !get_window()) return;
    if (!m_firstInput) {
        m_firstInput = std::make_unique<FirstInputWatch>(get_window(), [this] {
            if (!m_closing && !m_pGameWnd) m_options.peers.prestart_game_view();
        });
    }
    m_firstInput->Arm();
}

void CMainWnd::PassImText(std::string text) {
    m_strImText = std::move(text);
    m_post.Post([this] { OnPassImText(); });
}

void CMainWnd::OnPassImText() {
    if (m_strImText.empty() || !m_pGameWnd) return;
    m_pGameWnd->StartCustomerService(m_strImText);
}

}  // namespace zelvane
