#include "app/CMainWnd.h"

#include <gdk/gdk.h>
#include <gdkmm/display.h>
#include <gdkmm/general.h>
#include <glibmm/main.h>

#include <algorithm>

#include "accessible/SkinAccessible.h"
#include "app/ClientConfig.h"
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
      m_hIcon(SkinPixbuf(m_face.icon())),
      m_pointer(*this, m_face,
                [this](LauncherFace::Action action) {
                    if (action == LauncherFace::Action::kClose) {
                        ConfirmExit();
                    } else {
                        iconify();
                    }
                }),
      m_portal(*this, m_face, m_options.peers.make_portal, m_options.mode != StartMode::kNormal),
      m_icon(m_face.icon(), {.icon = m_hIcon,
                             .pixmaps = {},
                             .on_show = [this] { m_bossKey.BringBack(); },
                             // Deferred: the menu that runs this is torn down by the close.
                             .on_exit = [this] { m_post.Post([this] { CloseLauncher(); }); },
                             // Only a launcher on screen is raised with the menu.
                             .on_menu =
                                 [this] {
                                     if (get_visible()) present();
                                 },
                             .on_shown_changed =
                                 [this] {
                                     if (!m_closing) m_bossKey.CheckWayBack();
                                 }}),
      m_bossKey({.launcher = this,
                 .game = [this] { return m_pGameWnd.get(); },
                 .silence_launcher =
                     [this] {
                         if (m_portal.dialog()) m_portal.dialog()->SetHidden(true);
                     },
                 .icon =
                     [this] {
                         using Icon = LauncherBossKey::Icon;
                         if (m_icon.shown()) return Icon::kShown;
                         return m_icon.kind() != LauncherTray::Kind::kNone ? Icon::kOffered
                                                                           : Icon::kNone;
                     },
                 .hidden_start = [this] { return m_portal.waits_for_show(); }}) {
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
    add(m_portal.holder());

    if (m_hIcon) set_icon(m_hIcon);
    // A laptop's screen less its panel can be smaller than the face: the face
    // is then drawn smaller, so that all of it is on screen and above the
    // panel.
    const LauncherPlace place =
        PlaceLauncher(m_face.width(), m_face.height(), PrimaryMonitor(), PrimaryWorkArea());
    m_face.SetScale(place.scale);

    // Clicks on the transparent margins reach the desktop below.
    if (cairo_region_t* shape = m_face.TakeShape(m_options.preload)) {
        if (!composited) gtk_widget_shape_combine_region(GTK_WIDGET(gobj()), shape);
        gtk_widget_input_shape_combine_region(GTK_WIDGET(gobj()), shape);
        cairo_region_destroy(shape);
    }

    set_size_request(place.rect.width, place.rect.height);
    resize(std::max(place.rect.width, 1), std::max(place.rect.height, 1));
    move(place.rect.x, place.rect.y);

    set_title(kWindowText);
    // The face's buttons for screen readers, each with its click's action.
    AttachSkinAccessible(
        *this, kAccessibleName,
        {{SkinName("最小化"), [this] { return m_face.buttons().rect(LauncherFace::kMinButton); },
          [this] { iconify(); }},
         {SkinName("关闭"), [this] { return m_face.buttons().rect(LauncherFace::kCloseButton); },
          [this] { ConfirmExit(); }}});
    queue_draw();

    LauncherConfig config =
        m_options.config ? std::move(*m_options.config) : ReadLauncherConfig(m_strModuleDir);
    m_options.config.reset();
    m_signIn.SetUid(std::move(config.client.uid));
    m_signIn.SetSuid(std::move(config.client.suid));
    m_hosts = std::move(config.hosts);

    // A hidden start has nothing on screen but the icon; a normal start adds it
    // right after the first frame.
    if (m_options.mode == StartMode::kHidden) m_icon.Add();

    m_bossKey.Take(config.client.hotkey, std::move(config.client.hotkey_name));

    // The preload belongs to start-up and does not outlive it.
    m_options.preload = nullptr;
}

CMainWnd::~CMainWnd() {
    DetachSkinAccessible(*this);
    m_bossKey.Forget();
    m_firstInput.reset();
    // The game window and the portal dialog go before the launcher they read.
    m_pGameWnd.reset();
    m_portal.Drop();
    m_icon.Remove();
}

bool CMainWnd::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    if (!m_firstFrameDrawn) {
        // What the player does not see at once waits until the face is on
        // screen: the notification icon and the web view.
        m_firstFrameDrawn = true;
        // The web module loads while the frame travels to the screen; the
        // UI thread mostly waits for the display server meanwhile.
        if (!m_portal.waits_for_show() && !m_portal.dialog() && m_options.peers.preload_portal) {
            m_options.peers.preload_portal();
        }
        m_post.Post([this] {
            if (m_closing) return;
            // The web view costs the UI thread a while to set up; the face
            // comes first. The page is what the player waits for: the icon,
            // whose bus calls and X requests compete with the web process
            // starting, follows the page, or comes anyway when the page is
            // slow or there is none.
            m_portal.MakeAfterFirstFrame();
            if (!m_portal.dialog()) {
                m_icon.Add();
            } else {
                m_icon.AddAtLatest(kTrayAtLatestSeconds);
            }
        });
    }
    // The whole face is drawn anew, off screen, at every frame: GTK buffers
    // every frame of a window, so no picture of our own is kept in between.
    m_face.Paint(cr);
    // The portal dialog on top.
    return Gtk::Window::on_draw(cr);
}

bool CMainWnd::on_delete_event(GdkEventAny*) {
    CloseLauncher();
    return true;
}

void CMainWnd::on_show() {
    if (!m_closing) m_portal.ShowWithLauncher(m_signIn->m_bPageLoading == 0);
    Gtk::Window::on_show();
}

void CMainWnd::on_hide() {
    if (!m_closing) m_portal.HideWithLauncher();
    Gtk::Window::on_hide();
}

void CMainWnd::ShowGameWindow(const std::string& activation_token) {
    WindowActivation activation;
    activation.token = activation_token;
    m_bossKey.BringGame(activation);
}

void CMainWnd::CloseLauncher() {
    if (m_closing) return;
    m_closing = true;
    m_exitBox.Close();
    m_firstInput.reset();
    m_icon.Remove();
    m_portal.Close();
    m_face.Reset();
    m_bossKey.Release();
    hide();
    if (m_options.on_closed) m_options.on_closed();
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
        m_bossKey.Forget();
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
    if (m_bossKey.hidden() == LauncherBossKey::Hidden::kGame) m_bossKey.Forget();
    if (m_pGameWnd) {
        m_pGameWnd->Close();
        m_pGameWnd.reset();
    }
    if (m_portal.dialog()) m_portal.dialog()->Reload();
    show();
    present();
    // Back at the server list: the next game can have its host ready too.
    if (m_portal.dialog()) PortalPageShown();
}

void CMainWnd::PortalPageShown() {
    if (!m_closing) m_icon.Add();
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
    m_post.Post([this] {
        if (m_strImText.empty() || !m_pGameWnd) return;
        m_pGameWnd->StartCustomerService(m_strImText);
    });
}

}  // namespace zelvane
