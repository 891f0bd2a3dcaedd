#include "app/CMainWnd.h"

#include <gdk/gdk.h>
#include <gdkmm/display.h>
#include <gdkmm/general.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/menuitem.h>

#include "app/ClientConfig.h"
#include "bosskey/HotkeyKeys.h"
#include "platform/FaceDrag.h"
#include "platform/MessageBox.h"
#include "platform/Screen.h"
#include "platform/SkinAccessible.h"
#include "platform/SkinPixbuf.h"

// X11 last: its macros clash with the toolkit's names.
#include <X11/Xlib.h>
#include <X11/extensions/XI2.h>
#include <gdk/gdkx.h>

namespace zelvane {
namespace {

CMainWnd* g_pMainWnd = nullptr;

constexpr const char* kWindowText = "VantoroVelmira";
// The program's name as desktops list it beside its notification icon.
constexpr const char* kTrayTitle = "Vantoro Velmira";
// The program's icon where the package installed it in the icon theme: the
// desktop entry's id.
constexpr const char* kTrayIconName = "org.zelvane.Zelvane";
// The notification menu's one command.
constexpr int kTrayExitCommand = 32772;

}  // namespace

CMainWnd* CMainWnd::Instance() {
    return g_pMainWnd;
}

CMainWnd::CMainWnd(Options options)
    : m_options(std::move(options)), m_hotkey([this] { ToggleBossKey(); }) {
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

    std::unique_ptr<SkinImage> icon;
    LoadImage(148, icon);
    m_hIcon = SkinPixbuf(icon.get());
    if (m_hIcon) set_icon(m_hIcon);
    if (icon && icon->decoded()) {
        const Cairo::RefPtr<Cairo::ImageSurface>& pixels = icon->surface();
        pixels->flush();
        m_trayPixmaps.push_back(TrayPixmapFromCairo(pixels->get_data(), icon->width(),
                                                    icon->height(), pixels->get_stride()));
    }

    LoadImage(149, m_pImgBack);
    LoadImage(138, m_pImgClose);
    LoadImage(152, m_pImgMin);
    m_nWidth = m_pImgBack ? m_pImgBack->width() : 0;
    m_nHeight = m_pImgBack ? m_pImgBack->height() : 0;

    // Clicks on the transparent margins reach the desktop below. The buttons
    // lie on opaque parts of the face, so the outline never changes.
    cairo_region_t* shape = m_options.preload ? m_options.preload->TakeShape() : nullptr;
    if (!shape && m_pImgBack) shape = OpaqueRegion(*m_pImgBack);
    if (shape) {
        if (!composited) gtk_widget_shape_combine_region(GTK_WIDGET(gobj()), shape);
        gtk_widget_input_shape_combine_region(GTK_WIDGET(gobj()), shape);
        cairo_region_destroy(shape);
    }

    const ScreenRect screen = PrimaryMonitor();
    set_size_request(m_nWidth, m_nHeight);
    resize(std::max(m_nWidth, 1), std::max(m_nHeight, 1));
    move(screen.x + (screen.width - m_nWidth) / 2, screen.y + (screen.height - m_nHeight) / 2);

    g_pMainWnd = this;
    set_title(kWindowText);
    // The face's buttons for screen readers, each with its click's action.
    AttachSkinAccessible(
        *this, kTrayTitle,
        {{SkinName("最小化"), [this] { return m_rcMin; }, [this] { iconify(); }},
         {SkinName("关闭"), [this] { return m_rcClose; }, [this] { ConfirmExit(); }}});
    Compose();

    // No debug privilege is taken: nothing here needs one on this platform.

    const ConfigFiles files = LocateConfigFiles(m_strModuleDir);
    m_strIniPath = files.path;
    // Read once: the configuration and the hosts come from the same reading.
    ProfileFile ini(files.path, files.packaged);
    ClientConfig config = ReadClientConfig(ini);
    m_strUid = std::move(config.uid);
    m_strSuid = std::move(config.suid);
    m_nHotkey = config.hotkey;
    m_strHotkeyName = std::move(config.hotkey_name);
    m_hosts = ReadPortalHosts(ini);

    // A hidden start has nothing on screen but the icon; a normal start adds it
    // right after the first frame.
    if (m_options.mode == StartMode::kHidden) AddTrayIcon();

    if (m_nHotkey != -1) RegisterBossKey(m_nHotkey);

    // The preload belongs to start-up and does not outlive it.
    m_options.preload = nullptr;
}

CMainWnd::~CMainWnd() {
    DetachSkinAccessible(*this);
    if (m_prestartFilter && get_window()) {
        gdk_window_remove_filter(get_window()->gobj(), &CMainWnd::OnRawEvent, this);
    }
    // The game window and the portal dialog go before the launcher they read.
    m_pGameWnd.reset();
    if (m_pPortalDlg) m_fixed.remove(m_pPortalDlg->widget());
    m_pPortalDlg.reset();
    RemoveTrayIcon();
    if (g_pMainWnd == this) g_pMainWnd = nullptr;
}

bool CMainWnd::LoadImage(int id, std::unique_ptr<SkinImage>& out) {
    return m_options.preload ? m_options.preload->Load(id, out) : LoadSkinPng(id, out);
}

std::vector<SkinLayer> CMainWnd::FaceLayers() const {
    return {SkinLayer::Image(m_pImgBack.get(), {0, 0, m_nWidth, m_nHeight}),
            SkinLayer::Button({m_rcClose, m_pImgClose.get(), CloseState()}),
            SkinLayer::Button({m_rcMin, m_pImgMin.get(), MinState()})};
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
            m_options.peers.preload_portal(*this);
        }
        m_post.Post([this] {
            if (m_closing) return;
            // The web view costs the UI thread a while to set up; the face
            // comes first. The page is what the player waits for, so it starts
            // loading before the icon is made.
            if (m_bPortalCreated == 1 && !m_pPortalDlg) CreatePortalDialog();
            if (!m_trayItem) AddTrayIcon();
        });
    }
    DrawLayers(cr, FaceLayers());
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
    HoverButtons::Move move =
        m_buttons.OnMove(static_cast<int>(event->x), static_cast<int>(event->y));
    if (move.redraw) Compose();
    SetHandCursor(move.hit >= 0);
    return Gtk::Window::on_motion_notify_event(event);
}

bool CMainWnd::on_button_press_event(GdkEventButton* event) {
    if (event->button == 1 && event->type == GDK_BUTTON_PRESS) {
        // A button acts on the release of a press that went down on it.
        m_pressedButton = m_buttons.HitTest(static_cast<int>(event->x), static_cast<int>(event->y));
    }
    if (DragFromFace(*this, *event, m_buttons)) return true;
    return Gtk::Window::on_button_press_event(event);
}

bool CMainWnd::on_button_release_event(GdkEventButton* event) {
    if (event->button == 1) {
        const int x = static_cast<int>(event->x);
        const int y = static_cast<int>(event->y);
        const int pressed = m_pressedButton;
        m_pressedButton = -1;
        if (m_rcClose.Contains(x, y) && pressed == kCloseButton) {
            m_buttons.set_state(kCloseButton, 0);
            Compose();
            ConfirmExit();
            return true;
        }
        if (m_rcMin.Contains(x, y) && MinState() == 1 && pressed == kMinButton) {
            m_buttons.set_state(kMinButton, 0);
            Compose();
            iconify();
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
            if (m_bPageLoading == 0) {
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
    portal.set_size_request(kPortalWidth, kPortalHeight);
    m_fixed.put(portal, m_rcPortal.left, m_rcPortal.top);
    portal.hide();
}

void CMainWnd::AddTrayIcon() {
    m_trayMenu = std::make_unique<Gtk::Menu>();
    auto* exit_item = Gtk::make_managed<Gtk::MenuItem>("退出");
    exit_item->signal_activate().connect([this] { OnTrayExit(); });
    m_trayMenu->append(*exit_item);
    m_trayMenu->show_all();

    // Today's desktops show icons on the session bus; the XEmbed icon comes up
    // only where none of them takes this one, so a desktop that shows both never
    // shows two.
    StatusNotifierItem::Options item;
    item.id = "zelvane";
    item.title = kTrayTitle;
    item.tooltip = kWindowText;
    if (Gtk::IconTheme::get_default()->has_icon(kTrayIconName)) item.icon_name = kTrayIconName;
    item.pixmaps = m_trayPixmaps;
    item.menu = {{kTrayExitCommand, "退出"}};
    // A single click on such an icon is what the double click is here.
    item.on_activate = [this] { OnTrayDoubleClick(); };
    item.on_context_menu = [this](int x, int y) { ShowTrayMenuAt(x, y); };
    item.on_menu_item = [this](int id) {
        if (id == kTrayExitCommand) OnTrayExit();
    };
    item.on_hosted = [this](bool hosted) { ShowStatusIcon(!hosted); };
    m_trayItem = std::make_unique<StatusNotifierItem>(std::move(item));
}

void CMainWnd::ShowStatusIcon(bool show) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!show) {
        if (m_tray) m_tray->set_visible(false);
        m_tray.reset();
        return;
    }
    if (m_tray) return;
    m_tray = m_hIcon ? Gtk::StatusIcon::create(m_hIcon)
                     : Gtk::StatusIcon::create("application-x-executable");
    m_tray->set_tooltip_text(kWindowText);
    m_tray->set_title(kWindowText);
    m_tray->signal_button_press_event().connect(sigc::mem_fun(*this, &CMainWnd::OnTrayButton));
#pragma GCC diagnostic pop
}

void CMainWnd::RemoveTrayIcon() {
    m_trayItem.reset();
    ShowStatusIcon(false);
    m_trayMenu.reset();
}

CMainWnd::TrayKind CMainWnd::tray_kind() const {
    if (m_tray) return TrayKind::kXEmbed;
    if (m_trayItem && m_trayItem->hosted() == StatusNotifierItem::Hosted::kYes) {
        return TrayKind::kStatusNotifier;
    }
    return TrayKind::kNone;
}

std::optional<ScreenRect> CMainWnd::TrayIconArea() const {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Glib::RefPtr<Gdk::Screen> screen;
    Gdk::Rectangle area;
    Gtk::Orientation orientation;
    if (!m_tray || !m_tray->is_embedded() || !m_tray->get_geometry(screen, area, orientation)) {
        return std::nullopt;
    }
#pragma GCC diagnostic pop
    return ScreenRect{area.get_x(), area.get_y(), area.get_width(), area.get_height()};
}

void CMainWnd::ShowTrayMenuAt(int x, int y) {
    if (!m_trayMenu) return;
    if (get_visible()) present();
    // A menu wants the press that asked for it; a host's request over the bus
    // brings none, so a right press at that point stands in for it.
    Glib::RefPtr<Gdk::Window> root = get_screen()->get_root_window();
    GdkEvent* press = gdk_event_new(GDK_BUTTON_PRESS);
    press->button.window = GDK_WINDOW(g_object_ref(root->gobj()));
    press->button.button = 3;
    press->button.time = GDK_CURRENT_TIME;
    press->button.x = press->button.x_root = x;
    press->button.y = press->button.y_root = y;
    gdk_event_set_device(press,
                         gdk_seat_get_pointer(gdk_display_get_default_seat(get_display()->gobj())));
    m_trayMenu->popup_at_rect(root, Gdk::Rectangle(x, y, 1, 1), Gdk::GRAVITY_NORTH_WEST,
                              Gdk::GRAVITY_NORTH_WEST, press);
    gdk_event_free(press);
}

bool CMainWnd::OnTrayButton(GdkEventButton* event) {
    if (event->type == GDK_2BUTTON_PRESS && event->button == 1) {
        OnTrayDoubleClick();
        return true;
    }
    if (event->type == GDK_BUTTON_PRESS && event->button == 3 && m_trayMenu) {
        // The menu comes up on its own: a launcher hidden during a game or
        // after a hidden start stays hidden. Only one on screen is raised.
        if (get_visible()) present();
        m_trayMenu->popup_at_pointer(reinterpret_cast<GdkEvent*>(event));
        return true;
    }
    return false;
}

void CMainWnd::OnTrayDoubleClick() {
    // The icon gives back what the boss key took away: where the key cannot
    // be pressed again (a Wayland session), the icon is the only way back.
    const bool game_hidden = m_bossHidden == BossHidden::kGame;
    m_bossHidden = BossHidden::kNone;
    m_bossMinimised = false;
    if (game_hidden && m_pGameWnd) {
        Gtk::Window& game = m_pGameWnd->window();
        game.deiconify();
        game.show();
        game.present();
        return;
    }
    // Shown even while the game window is open.
    deiconify();
    show();
    present();
}

void CMainWnd::AskForAttention(bool ask) {
    // The XEmbed icon has no such state: there the blinking button waits in
    // the game window.
    if (m_trayItem) m_trayItem->SetNeedsAttention(ask);
}

void CMainWnd::ShowGameWindow() {
    if (!m_pGameWnd) return;
    if (m_bossHidden == BossHidden::kGame) {
        m_bossHidden = BossHidden::kNone;
        m_bossMinimised = false;
    }
    Gtk::Window& game = m_pGameWnd->window();
    game.deiconify();
    game.show();
    game.present();
}

void CMainWnd::OnTrayExit() {
    // Deferred: the menu that runs this is torn down by the close.
    m_post.Post([this] { CloseLauncher(); });
}

void CMainWnd::CloseLauncher() {
    if (m_closing) return;
    m_closing = true;
    RemoveTrayIcon();
    if (m_pPortalDlg) {
        m_pPortalDlg->Close();
        m_fixed.remove(m_pPortalDlg->widget());
        m_pPortalDlg.reset();
    }
    m_pImgBack.reset();
    m_pImgClose.reset();
    m_pImgMin.reset();
    m_hotkey.Unregister();
    m_portalKey.reset();
    m_portalKeyReady = false;
    hide();
    if (m_options.on_closed) m_options.on_closed();
}

bool CMainWnd::BossKeyCanReturn() const {
    return !X11Hotkey::OnlyWhileFocused() || m_portalKeyReady || tray_kind() != TrayKind::kNone;
}

void CMainWnd::ToggleBossKey() {
    Gtk::Window& target = m_pGameWnd ? m_pGameWnd->window() : *this;
    const BossHidden which = &target == this ? BossHidden::kLauncher : BossHidden::kGame;
    const auto gdk_window = target.get_window();
    const bool minimised_by_key = m_bossMinimised && m_bossHidden == which && gdk_window &&
                                  (gdk_window->get_state() & Gdk::WINDOW_STATE_ICONIFIED);
    if (target.get_visible() && !minimised_by_key) {
        m_bossHidden = which;
        m_bossMinimised = !BossKeyCanReturn();
        if (m_bossMinimised) {
            // Nothing could bring a hidden window back: minimised, it is out
            // of sight and still in the desktop's own list of windows.
            target.iconify();
            return;
        }
        // Out of sight, out of hearing; the window undoes it when shown.
        if (which == BossHidden::kGame) {
            m_pGameWnd->SetBossHidden();
        } else if (m_pPortalDlg) {
            m_pPortalDlg->SetHidden(true);
        }
        target.hide();
    } else {
        m_bossHidden = BossHidden::kNone;
        m_bossMinimised = false;
        target.deiconify();
        target.show();
        target.present();
    }
}

namespace {

// The key as the desktop portal names it ("CTRL+F10").
std::string PortalTrigger(const PackedHotkey& key) {
    const std::optional<uint32_t> keysym = VirtualKeyToKeysym(key.vk);
    const char* name = keysym ? XKeysymToString(*keysym) : nullptr;
    if (!name) return {};
    return PortalShortcut::Trigger((key.flags & kHotkeyControl) != 0, (key.flags & kHotkeyAlt) != 0,
                                   (key.flags & kHotkeyShift) != 0, name);
}

}  // namespace

void CMainWnd::RegisterBossKey(int packed) {
    const PackedHotkey key = UnpackHotkey(packed);
    if (!m_portalKeyReady) m_hotkey.Register(HotkeyFlagsToModifiers(key.flags), key.vk);
    if (!X11Hotkey::OnlyWhileFocused()) return;
    const std::string trigger = PortalTrigger(key);
    if (m_portalKey) {
        m_portalKey->Rebind(trigger);
        return;
    }
    PortalShortcut::Options options;
    options.trigger = trigger;
    options.on_activated = [this] { ToggleBossKey(); };
    options.on_ready = [this](bool ok) {
        m_portalKeyReady = ok;
        if (ok) {
            m_hotkey.Unregister();
        } else if (!m_hotkey.registered() && m_nHotkey != -1) {
            const PackedHotkey current = UnpackHotkey(m_nHotkey);
            m_hotkey.Register(HotkeyFlagsToModifiers(current.flags), current.vk);
        }
    };
    m_portalKey = std::make_unique<PortalShortcut>(std::move(options));
}

bool CMainWnd::ReplaceBossKey(int packed) {
    m_hotkey.Unregister();
    const PackedHotkey key = UnpackHotkey(packed);
    if (m_portalKeyReady && m_portalKey) {
        // The desktop holds the key: it is asked for the new one.
        m_portalKey->Rebind(PortalTrigger(key));
        return true;
    }
    const bool grabbed = m_hotkey.Register(HotkeyFlagsToModifiers(key.flags), key.vk);
    if (m_portalKey) m_portalKey->Rebind(PortalTrigger(key));
    return grabbed;
}

void CMainWnd::ClearWebData(std::function<void()> done) {
    if (m_options.peers.clear_web_data) {
        m_options.peers.clear_web_data(*this, std::move(done));
    } else if (done) {
        done();
    }
}

void CMainWnd::ConfirmExit() {
    MessageBoxRequest request{"确定要退出吗？", "退出提示", MbButtons::kOkCancel,
                              MbIcon::kQuestion};
    if (ShowMessageBox(nullptr, request) == MbResult::kOk) CloseLauncher();
}

void CMainWnd::OpenGame(GameInfo game) {
    if (m_pGameWnd) {
        // A game runs already, hidden by the boss key while the launcher came
        // back from the notification icon: picking a server means playing on,
        // so that game comes back as it was.
        m_bossHidden = BossHidden::kNone;
        m_bossMinimised = false;
        m_pGameWnd->window().deiconify();
        m_pGameWnd->window().show();
        m_pGameWnd->window().present();
        hide();
        return;
    }
    m_strGameUrl = game.address;
    m_strServerName = game.server_name;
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
    if (m_bossHidden == BossHidden::kGame) {
        m_bossHidden = BossHidden::kNone;
        m_bossMinimised = false;
    }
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

void CMainWnd::ReadCookies(const std::string& url, CookiesReady done) {
    // The portal dialog holds the web engine; without it there is no session.
    if (m_pPortalDlg) {
        m_pPortalDlg->ReadCookies(url, std::move(done));
    } else {
        done({});
    }
}

void CMainWnd::PortalPageShown() {
    // Not at once: the page's own loading has the machine first, and a
    // launcher nobody uses costs no host. Signing in and picking a server
    // take the player longer than the host takes to come up.
    if (m_pGameWnd || !m_options.peers.prestart_game_view || !get_window()) return;
    m_prestartArmed = true;
    if (!m_prestartFilter) {
        // Below the toolkit: the web view keeps the pointer's and the keys'
        // events to itself, and they all reach this window first.
        GdkWindow* window = get_window()->gobj();
        if (GDK_IS_X11_WINDOW(window)) {
            int event = 0, error = 0;
            if (!XQueryExtension(GDK_WINDOW_XDISPLAY(window), "XInputExtension", &m_inputOpcode,
                                 &event, &error)) {
                m_inputOpcode = -1;
            }
        }
        gdk_window_add_filter(window, &CMainWnd::OnRawEvent, this);
        m_prestartFilter = true;
    }
}

GdkFilterReturn CMainWnd::OnRawEvent(GdkXEvent* xevent, GdkEvent*, gpointer self) {
    auto* wnd = static_cast<CMainWnd*>(self);
    const XEvent* x = static_cast<XEvent*>(xevent);
    bool input = x->type == MotionNotify || x->type == ButtonPress || x->type == KeyPress;
    if (x->type == GenericEvent && x->xcookie.extension == wnd->m_inputOpcode) {
        const int what = x->xcookie.evtype;
        input = what == XI_Motion || what == XI_ButtonPress || what == XI_KeyPress;
    }
    if (wnd->m_prestartArmed && input) {
        wnd->m_prestartArmed = false;
        // After this event has been handled: the page answers the player
        // first.
        wnd->m_post.Post([wnd] {
            if (!wnd->m_closing && !wnd->m_pGameWnd) wnd->m_options.peers.prestart_game_view(*wnd);
        });
    }
    return GDK_FILTER_CONTINUE;
}

std::unique_ptr<IServiceChat> CMainWnd::MakeServiceChat(ServiceChatOptions options) {
    if (!m_options.peers.make_service_chat) return nullptr;
    return m_options.peers.make_service_chat(*this, std::move(options));
}

void CMainWnd::PassImText(std::string text) {
    m_strImText = std::move(text);
    PostPassImText();
}

void CMainWnd::PostPassImText() {
    m_post.Post([this] { OnPassImText(); });
}

void CMainWnd::OnPassImText() {
    if (m_strImText.empty() || !m_pGameWnd) return;
    m_pGameWnd->StartCustomerService(m_strImText);
}

}  // namespace zelvane
