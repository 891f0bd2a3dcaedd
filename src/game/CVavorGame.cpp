#include "game/CVavorGame.h"

#include <gdk/gdkx.h>
#include <gdkmm/seat.h>
#include <glibmm/main.h>
#include <gtkmm/tooltip.h>

#include <algorithm>

#include "bosskey/CBosskey.h"
#include "game/GameViewLauncher.h"
#include "platform/FaceDrag.h"
#include "platform/MessageBox.h"
#include "platform/Screen.h"
#include "platform/SkinAccessible.h"
#include "platform/SkinPixbuf.h"
#include "viewwire/ViewCommands.h"

namespace zelvane {
namespace {

CVavorGame* g_pGameWnd = nullptr;

constexpr const char* kWindowText = "VantoroVelmira";
constexpr uint32_t kTitleColour = 0xFFE4D10D;
// How often a bind animation that waits for the window to be shown looks.
constexpr int kBindVisibleCheckMs = 50;

GameGeometry ToGeometry(const ScreenRect& r) {
    return {r.x, r.y, r.width, r.height};
}

const char* CursorName(FrameHit hit) {
    switch (hit) {
        case FrameHit::kTop:
        case FrameHit::kBottom: return "ns-resize";
        case FrameHit::kLeft:
        case FrameHit::kRight: return "ew-resize";
        case FrameHit::kTopLeft:
        case FrameHit::kBottomRight: return "nwse-resize";
        case FrameHit::kTopRight:
        case FrameHit::kBottomLeft: return "nesw-resize";
        case FrameHit::kNone: break;
    }
    return nullptr;
}

}  // namespace

CVavorGame* CVavorGame::Instance() {
    return g_pGameWnd;
}

CVavorGame::CVavorGame(ILauncher& launcher, GameInfo game, WebPopupFactory popups)
    : m_launcher(launcher),
      m_state(launcher.state()),
      m_game(std::move(game)),
      m_sizer(ToGeometry(PrimaryWorkArea())),
      m_popups(launcher, std::move(popups)),
      m_cleaner({[this](uint32_t code, const std::string& text) { return m_host.Send(code, text); },
                 [this](std::function<void()> done) { m_launcher.ClearWebData(std::move(done)); },
                 [this] { m_bCleaning = false; }},
                ClientCacheFolder()),
      m_service(launcher,
                {.window = this,
                 .invalidate_title = [this] { queue_draw_area(0, 0, m_nWidth, kTitleBarHeight); },
                 .relayout = [this] { Relayout(); },
                 .bind_shown = [this] { return m_bindShown; },
                 .layer = &m_popups.layer()}) {
    set_decorated(false);
    set_app_paintable(true);
    set_title(kWindowText);
    m_wm = WindowManagerMaximizes();
    if (m_wm) {
        // A window manager keeps the smallest size too, also when it restores
        // the window by itself; never more than the screen has room for.
        const ScreenRect area = PrimaryWorkArea();
        Gdk::Geometry hints{};
        hints.min_width = std::min(kGameMinWidth, area.width);
        hints.min_height = std::min(kGameMinHeight, area.height);
        set_geometry_hints(*this, hints, Gdk::HINT_MIN_SIZE);
    }
    add_events(Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK |
               Gdk::LEAVE_NOTIFY_MASK);
    LoadImages();
    std::unique_ptr<SkinImage> icon;
    LoadSkinPng(148, icon);
    if (auto pixbuf = SkinPixbuf(icon.get())) set_icon(pixbuf);
    const ScreenRect screen = PrimaryMonitor();
    const GameGeometry g = InitialGameGeometry(screen.width, screen.height);
    m_nWidth = g.width;
    m_nHeight = g.height;
    m_bindShown = m_state.m_bPromoFlag == 0 && m_pImgBind;
    Relayout();
    // The title bar's buttons for screen readers, each with its click's action.
    auto act = [this](GameAction a) { return [this, a] { RunAction(a, nullptr); }; };
    AttachSkinAccessible(
        *this, kWindowText + (m_game.server_name.empty() ? "" : "--" + m_game.server_name),
        {{SkinName("充值"), [this] { return m_layout.pay; }, act(GameAction::kPay)},
         {SkinName("选服"), [this] { return m_layout.server; }, act(GameAction::kConfirmExit)},
         {SkinName("清除缓存"), [this] { return m_layout.clean; }, act(GameAction::kCleanCache)},
         {SkinName("老板键"), [this] { return m_layout.boss; }, act(GameAction::kBossKey)},
         {SkinName("绑定账号领礼包"),
          [this] {
              return ButtonContext().bind_active && m_bind.frame() >= 0 ? m_layout.bind
                                                                        : SkinRect{};
          },
          act(GameAction::kBind)},
         {SkinName("客服"),
          [this] { return m_service.DataPresent() ? m_layout.service : SkinRect{}; },
          act(GameAction::kService)},
         {SkinName("最小化"), [this] { return m_layout.min; }, act(GameAction::kMinimize)},
         {[this] { return std::string(IsMaximized() ? "还原" : "最大化"); },
          [this] { return m_layout.max; }, act(GameAction::kToggleMaximize)},
         {SkinName("关闭"), [this] { return m_layout.close; }, act(GameAction::kConfirmExit)}});

    m_popups.layer().set_base(m_area);
    // From the click until the page the player asked for shows, the pointer
    // says that something is coming.
    m_popups.layer().set_on_awaiting([this](bool busy) {
        m_busyCursor = busy;
        m_cursorHit = FrameHit::kNone;
        m_cursorSet = false;
        SetFrameCursor(m_cursorHit);
    });
    add(m_popups.layer());
    m_area.add(m_host.widget());
    m_area.show();
    m_popups.layer().show();
    set_default_size(g.width, g.height);
    m_firstPlace = {screen.x + g.x, screen.y + g.y, g.width, g.height};
    MoveResize(m_firstPlace);

    g_pGameWnd = this;
    m_font = SkinFont{std::string(kFamilySong), 13, false, false};
    set_has_tooltip(true);
    signal_query_tooltip().connect(sigc::mem_fun(*this, &CVavorGame::OnQueryTooltip));
    signal_grab_broken_event().connect(sigc::mem_fun(*this, &CVavorGame::OnGrabBroken), false);
    m_host.set_on_report(
        [this](uint32_t code, const std::string& text) { m_cleaner.OnHostReport(code, text); });
    m_host.set_on_restart([this](const GameViewLaunch& launch) { ReportLaunch(launch, false); });

    // The host embeds its page into this window, so the window needs its X id.
    realize();
    m_host.set_on_view([this] { SendPortalCookies(); });
    ReadPortalCookies();
    // The host sizes the page from this window before it loads it, so it
    // starts once the launcher has maximised the window or not.
    m_post.Post([this] { StartGameView(); });

    if (m_bindShown) {
        m_bindTimer = Glib::signal_timeout().connect(
            [this] {
                StartBindAnimation();
                return false;
            },
            BindAnimation::kStepMs);
    }
}

CVavorGame::~CVavorGame() {
    DetachSkinAccessible(*this);
    Close();
    if (g_pGameWnd == this) g_pGameWnd = nullptr;
}

void CVavorGame::StartGameView() {
    auto* xwindow = get_window() ? get_window()->gobj() : nullptr;
    if (m_closed || !xwindow || !GDK_IS_X11_WINDOW(xwindow)) return;
    // The host reads this window's size from X: X must have it first.
    get_display()->sync();
    ReportLaunch(
        m_host.Start(m_launcher.module_dir(), gdk_x11_window_get_xid(xwindow), m_game.address),
        true);
}

void CVavorGame::ReadPortalCookies() {
    std::weak_ptr<bool> alive = m_alive;
    m_launcher.ReadCookies(HostOrigin(m_launcher.hosts().portal) + "/",
                           [this, alive](std::vector<HttpCookie> cookies) {
                               auto still = alive.lock();
                               if (!still || !*still) return;
                               m_portalCookies =
                                   FormatCookieLines(cookies, CookieLineFields::kWithSameSite);
                               SendPortalCookies();
                           });
}

void CVavorGame::SendPortalCookies() {
    // Whichever comes last, the cookies or the host's report, sends them; a
    // host started again after F9 gets the same ones.
    if (m_portalCookies && m_host.ViewId()) m_host.SendCookies(*m_portalCookies);
}

void CVavorGame::ReportLaunch(const GameViewLaunch& launch, bool first) {
    switch (launch.outcome) {
        case GameViewLaunch::Outcome::kStarted: break;
        case GameViewLaunch::Outcome::kHostMissing:
            // Once per window: the game area says it again for each retry.
            if (first)
                ShowMessageBox(this, {"程序数据破坏", kAppTitle, MbButtons::kOk, MbIcon::kWarning});
            break;
        // The game area shows our page for it; whoever looks into the
        // program's output also reads the system's reason.
        case GameViewLaunch::Outcome::kSpawnFailed:
            g_message("The game view host did not start: %s", launch.error.c_str());
            break;
    }
}

void CVavorGame::LoadImages() {
    LoadSkinPng(143, m_pImgBack);
    LoadSkinPng(147, m_pImgLogo);
    LoadSkinPng(136, m_pImgClose);
    LoadSkinPng(151, m_pImgMin);
    LoadSkinPng(150, m_pImgMax);
    LoadSkinPng(157, m_pImgRestore);
    LoadSkinPng(154, m_pImgServer);
    LoadSkinPng(134, m_pImgClean);
    LoadSkinPng(135, m_pImgCleaning);
    LoadSkinPng(140, m_pImgBoss);
    LoadSkinPng(155, m_pImgPay);
    LoadSkinPng(158, m_pImgSpinner);
    LoadSkinPng(142, m_pImgBind);
    LoadSkinPng(160, m_pImgService);
}

void CVavorGame::Relayout() {
    // The table's sizes stand in for a picture that failed to load.
    TitleBarImageSizes sizes;
    auto take = [](const std::unique_ptr<SkinImage>& image, int& w, int* h = nullptr) {
        if (!image || !image->decoded()) return;
        w = image->width();
        if (h) *h = image->height();
    };
    take(m_pImgPay, sizes.pay_w, &sizes.pay_h);
    take(m_pImgServer, sizes.server_w, &sizes.server_h);
    take(m_pImgClean, sizes.clean_w);
    take(m_pImgBoss, sizes.boss_w);
    take(m_pImgMin, sizes.min_w, &sizes.min_h);
    take(m_pImgMax, sizes.max_w);
    take(m_pImgClose, sizes.close_w);
    m_layout = LayoutTitleBar(m_nWidth, sizes, m_bindShown, false);
    m_service.ApplyPlacement(m_layout, m_nWidth);
}

void CVavorGame::MoveResize(const GameGeometry& g) {
    move(g.x, g.y);
    resize(g.width, g.height);
    if (auto w = get_window()) w->move_resize(g.x, g.y, g.width, g.height);
}

void CVavorGame::TakeSize(int width, int height) {
    m_nWidth = width;
    m_nHeight = height;
    m_service.OnResize();
    Relayout();
    if (m_placePayOnSize) {
        m_placePayOnSize = false;
        m_popups.PlacePay(m_nWidth);
    }
    queue_draw();
}

bool CVavorGame::IsMaximized() const {
    if (m_wm) return (m_wmState & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN)) != 0;
    return m_sizer.IsMaximized(m_nWidth, m_nHeight);
}

void CVavorGame::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::Window::on_size_allocate(allocation);
    if (allocation.get_width() == m_nWidth && allocation.get_height() == m_nHeight) return;
    if (m_state.m_bPromoFlag != 0 && m_bind.frame() < 0) m_bindShown = false;
    TakeSize(allocation.get_width(), allocation.get_height());
}

bool CVavorGame::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    // The background's body band reaches past the picture and is cut there;
    // underneath lies the frame's own colour.
    cr->set_source_rgb(0x8A / 255.0, 0x6A / 255.0, 0x2A / 255.0);
    cr->paint();
    if (m_pImgBack) {
        const int w = m_pImgBack->width();
        DrawSkinImagePart(m_pImgBack.get(), cr, {0, 0, w, 40}, {0, 0, m_nWidth, 40});
        DrawSkinImagePart(m_pImgBack.get(), cr, {0, 40, w, 40 + 470}, {0, 40, m_nWidth, m_nHeight});
    }
    DrawSkinImage(m_pImgLogo.get(), cr, {10, 5, 10 + 48, 5 + 29});
    const TitleBarLayout& l = m_layout;
    auto stacked = [&](const std::unique_ptr<SkinImage>& img, const SkinRect& r, int frame) {
        DrawSkinButton(cr, {r, img.get(), frame, StripLayout::kStacked});
    };
    auto side = [&](const std::unique_ptr<SkinImage>& img, const SkinRect& r, int frame) {
        DrawSkinButton(cr, {r, img.get(), frame, StripLayout::kSideBySide});
    };
    stacked(m_pImgServer, l.server, m_buttons.state(GameButton::kServer));
    stacked(m_pImgPay, l.pay, m_buttons.state(GameButton::kPay));
    stacked(m_pImgBoss, l.boss, m_buttons.state(GameButton::kBoss));
    side(m_pImgClose, l.close, m_buttons.state(GameButton::kClose));
    side(m_pImgMin, l.min, m_buttons.state(GameButton::kMin));
    if (m_service.ButtonDrawn()) DrawSkinImage(m_pImgService.get(), cr, l.service);
    side(IsMaximized() ? m_pImgRestore : m_pImgMax, l.max, m_buttons.state(GameButton::kMax));
    // The busy picture stays under the spinner until its last turn is done.
    stacked(m_bCleaning || m_spinner.running() ? m_pImgCleaning : m_pImgClean, l.clean,
            m_buttons.state(GameButton::kClean));
    if (m_spinner.running()) {
        DrawSkinImagePart(m_pImgSpinner.get(), cr, m_spinner.Source(),
                          CleanSpinner::Place(l.clean));
    }
    if (m_bindShown && m_bind.frame() >= 0) {
        const int f = m_bind.frame();
        DrawSkinImagePart(m_pImgBind.get(), cr, {0, 22 * f, 136, 22 * f + 22}, l.bind);
    }
    if (!m_game.server_name.empty()) {
        DrawSkinText(cr, m_font, std::string(kWindowText) + "--" + m_game.server_name + "(F9刷新)",
                     60, 13, kTitleColour);
    }
    // The game view on top.
    return Gtk::Window::on_draw(cr);
}

GameButtons::Context CVavorGame::ButtonContext() const {
    GameButtons::Context c;
    c.layout = &m_layout;
    c.bind_active = m_bindShown && m_state.m_bPromoFlag == 0;
    c.service_active = m_service.DataPresent();
    c.cleaning = m_bCleaning;
    c.caption_drag = m_state.m_bMaximizeGame == 0;
    return c;
}

void CVavorGame::Invalidate(const std::vector<SkinRect>& rects) {
    for (const SkinRect& r : rects) {
        if (!r.empty()) queue_draw_area(r.left, r.top, r.width(), r.height());
    }
}

void CVavorGame::SetFrameCursor(FrameHit hit) {
    if ((m_cursorSet && hit == m_cursorHit) || !get_window()) return;
    m_cursorHit = hit;
    m_cursorSet = true;
    // An edge still shows where it sizes the window.
    const char* name = CursorName(hit);
    if (!name && m_busyCursor) name = "progress";
    get_window()->set_cursor(name ? Gdk::Cursor::create(get_display(), name)
                                  : Glib::RefPtr<Gdk::Cursor>());
}

bool CVavorGame::on_motion_notify_event(GdkEventMotion* event) {
    if (m_sizer.Dragging()) {
        MoveResize(m_sizer.EdgeDragTo(event->x_root, event->y_root));
        return true;
    }
    if (m_captionPress && (event->state & GDK_BUTTON1_MASK) &&
        drag_check_threshold(m_captionPress->x_root, m_captionPress->y_root,
                             static_cast<int>(event->x_root), static_cast<int>(event->y_root))) {
        // The window follows from where the button went down.
        const CaptionPress press = *m_captionPress;
        m_captionPress.reset();
        BeginFaceDrag(*this, press.button, press.x_root, press.y_root, event->time);
        return true;
    }
    const int x = static_cast<int>(event->x), y = static_cast<int>(event->y);
    const FrameHit hit = FrameHitTest(m_nWidth, m_nHeight, x, y);
    SetFrameCursor(hit);
    if (hit == FrameHit::kNone) {
        GameButtons::Result r = m_buttons.OnMove(ButtonContext(), x, y);
        Invalidate(r.invalidate);
        if (r.tooltip == TooltipChange::kShow) {
            m_tooltipShown = true;
        } else if (r.tooltip == TooltipChange::kHide) {
            m_tooltipShown = false;
        }
        trigger_tooltip_query();
    }
    m_bTracking = true;
    return Gtk::Window::on_motion_notify_event(event);
}

bool CVavorGame::OnQueryTooltip(int x, int y, bool, const Glib::RefPtr<Gtk::Tooltip>& tip) {
    if (!m_tooltipShown || !m_layout.boss.Contains(x, y)) return false;
    tip->set_text(m_state.m_strHotkeyName);
    return true;
}

bool CVavorGame::on_leave_notify_event(GdkEventCrossing* event) {
    // Into the game view counts as leaving; the buttons keep their frames.
    if (m_bTracking) {
        m_bTracking = false;
        m_tooltipShown = false;
    }
    return Gtk::Window::on_leave_notify_event(event);
}

bool CVavorGame::on_button_press_event(GdkEventButton* event) {
    const int x = static_cast<int>(event->x), y = static_cast<int>(event->y);
    if (event->button != 1) return Gtk::Window::on_button_press_event(event);
    if (event->type == GDK_2BUTTON_PRESS) {
        m_captionPress.reset();
        if (m_layout.caption.Contains(x, y)) {
            // The window changes size under the pointer: the release that
            // follows belongs to no button.
            m_buttons.CancelPress();
            ToggleMaximize();
        }
        return true;
    }
    if (event->type != GDK_BUTTON_PRESS) return true;
    const FrameHit hit = FrameHitTest(m_nWidth, m_nHeight, x, y);
    if (hit != FrameHit::kNone) {
        // A maximised window is not sized; a click on its frame only raises it.
        if (IsMaximized()) {
            present();
        } else {
            StartResize(hit, *event);
        }
        return true;
    }
    GameButtons::Result r = m_buttons.OnDown(ButtonContext(), x, y);
    Invalidate(r.invalidate);
    RunAction(r.action, event);
    return true;
}

bool CVavorGame::on_button_release_event(GdkEventButton* event) {
    if (event->button == 1) m_captionPress.reset();
    if (m_sizer.Dragging()) {
        EndResize();
        return true;
    }
    if (event->button != 1) return Gtk::Window::on_button_release_event(event);
    GameButtons::Result r =
        m_buttons.OnUp(ButtonContext(), static_cast<int>(event->x), static_cast<int>(event->y));
    Invalidate(r.invalidate);
    RunAction(r.action, event);
    return true;
}

void CVavorGame::RunAction(GameAction action, GdkEventButton* event) {
    switch (action) {
        case GameAction::kNone: break;
        case GameAction::kConfirmExit: ConfirmExitGame(); break;
        case GameAction::kMinimize: iconify(); break;
        case GameAction::kToggleMaximize: ToggleMaximize(); break;
        case GameAction::kBossKey: {
            CBosskey dialog(*this, m_launcher);
            dialog.DoModal();
            break;
        }
        case GameAction::kPay: m_popups.OnPayButton(m_nWidth); break;
        case GameAction::kBind: m_popups.OnBindButton(m_nWidth, m_nHeight); break;
        case GameAction::kCaptionDrag:
            // The move starts once the pointer moves with the button down, so
            // a double click on the caption is two clicks and no drag.
            m_captionPress =
                CaptionPress{static_cast<int>(event->button), static_cast<int>(event->x_root),
                             static_cast<int>(event->y_root)};
            break;
        case GameAction::kCleanCache: StartCacheClean(); break;
        case GameAction::kService:
            m_service.OnClick();
            break;
            break;
    }
}

void CVavorGame::ConfirmExitGame() {
    MessageBoxRequest request{"确定要退出当前正在玩的游戏吗？", "退出提示", MbButtons::kOkCancel,
                              MbIcon::kWarning, true};
    if (ShowMessageBox(nullptr, request) == MbResult::kOk) m_launcher.PostCloseGame();
}

void CVavorGame::StartResize(FrameHit hit, const GdkEventButton& event) {
    // Where the window is and how large, as X had it when the button went
    // down; the layout may not have caught up with the last drag yet.
    const int x = static_cast<int>(event.x_root - event.x);
    const int y = static_cast<int>(event.y_root - event.y);
    m_sizer.BeginEdgeDrag(hit, {x, y, get_window()->get_width(), get_window()->get_height()},
                          event.x_root, event.y_root, ToGeometry(PrimaryWorkArea()));
    if (auto seat = get_display()->get_default_seat()) {
        seat->grab(get_window(), Gdk::SEAT_CAPABILITY_POINTER, false,
                   Gdk::Cursor::create(get_display(), CursorName(hit)),
                   reinterpret_cast<const GdkEvent*>(&event));
    }
}

void CVavorGame::EndResize() {
    if (!m_sizer.Dragging()) return;
    m_sizer.EndEdgeDrag();
    if (auto seat = get_display()->get_default_seat()) seat->ungrab();
}

bool CVavorGame::OnGrabBroken(GdkEventGrabBroken*) {
    // The pointer went elsewhere (the window was hidden by the boss key, or
    // another program took it): the release will never come here.
    m_sizer.EndEdgeDrag();
    m_captionPress.reset();
    return false;
}

void CVavorGame::Maximize() {
    // A window not shown yet is where it was first put; a window manager
    // places it only once it is mapped.
    GameGeometry current = m_firstPlace;
    if (get_window() && get_mapped()) {
        get_window()->get_origin(current.x, current.y);
        current.width = m_nWidth;
        current.height = m_nHeight;
    }
    const GameGeometry area = m_sizer.Maximize(current, ToGeometry(PrimaryWorkArea()));
    m_state.m_bMaximizeGame = 1;
    if (m_wm) {
        // The window manager places the window; its answer comes back as a
        // state change.
        maximize();
        return;
    }
    MoveResize(area);
    // The layout follows at once, so the maximise button's picture is right
    // before the window manager confirms the size.
    TakeSize(area.width, area.height);
    OnMaximizedChanged(true);
}

void CVavorGame::Restore() {
    const GameGeometry g = m_sizer.Restore(ToGeometry(PrimaryMonitor()));
    if (m_wm) {
        // A window manager that maximised the window by itself (one shown at
        // the work area's size) has no smaller size of its own to give back:
        // the place to go is asked for right after the state.
        unfullscreen();
        unmaximize();
        MoveResize(g);
        return;
    }
    MoveResize(g);
    TakeSize(g.width, g.height);
    OnMaximizedChanged(false);
}

void CVavorGame::ToggleMaximize() {
    if (IsMaximized()) {
        m_state.m_bMaximizeGame = 0;
        Restore();
    } else {
        Maximize();
    }
    m_popups.PlacePay(m_nWidth);
    // Where the window manager sizes the window, again once it has.
    m_placePayOnSize = m_wm;
}

void CVavorGame::OnMaximizedChanged(bool maximized) {
    m_state.m_bMaximizeGame = maximized ? 1 : 0;
    if (maximized && !m_bMaxNotified && m_host.ViewId()) {
        m_bMaxNotified = true;
        SendViewCommand(VIEW_CMD_MAXIMIZED, "");
    }
    queue_draw_area(0, 0, m_nWidth, kTitleBarHeight);
}

bool CVavorGame::on_window_state_event(GdkEventWindowState* event) {
    const bool was = IsMaximized();
    m_wmState = event->new_window_state;
    // Whatever maximised or restored the window (its own buttons, a keyboard
    // shortcut, a drag off the top, tiling, a window manager that maximises
    // a window shown at the work area's size), the title bar, the launcher's
    // record and the pop-ups follow.
    if (m_wm && !m_closed && IsMaximized() != was) {
        if (was && m_sizer.Dragging()) EndResize();
        m_placePayOnSize = true;
        OnMaximizedChanged(!was);
    }
    return Gtk::Window::on_window_state_event(event);
}

bool CVavorGame::on_key_press_event(GdkEventKey* event) {
    if (event->keyval == GDK_KEY_Escape) return true;
    if (event->keyval == GDK_KEY_F9) OnRefreshKey();
    return Gtk::Window::on_key_press_event(event);
}

bool CVavorGame::on_delete_event(GdkEventAny*) {
    // A close from the window manager returns to the launcher as the close
    // button does, instead of leaving the player with no window at all.
    m_launcher.PostCloseGame();
    return true;
}

void CVavorGame::SendViewCommand(uint32_t code, const std::string& text) {
    m_host.Send(code, text);
}

void CVavorGame::OnRefreshKey() {
    // A host that is gone, or never started, cannot reload the page: a new
    // one shows the game again.
    if (m_host.NeedsRestart()) {
        m_host.Retry();
        return;
    }
    SendViewCommand(VIEW_CMD_REFRESH, "");
}

void CVavorGame::StartCacheClean() {
    if (m_bCleaning || m_closed || !m_cleaner.Start()) return;
    m_bCleaning = true;
    Invalidate({m_layout.clean});
    // A spinner still finishing the last pass's turn simply turns on.
    if (m_spinner.running()) return;
    m_spinner.Start();
    m_spinnerTimer = Glib::signal_timeout().connect(sigc::mem_fun(*this, &CVavorGame::SpinnerStep),
                                                    CleanSpinner::kFrameMs);
}

bool CVavorGame::SpinnerStep() {
    if (m_spinner.Step(m_bCleaning)) {
        Invalidate({CleanSpinner::Place(m_layout.clean)});
        return true;
    }
    Invalidate({m_layout.clean});
    return false;
}

void CVavorGame::StartBindAnimation() {
    if (!m_bindShown || m_closed) return;
    if (!get_visible()) {
        // Waits for the window to be shown without holding anything up.
        m_bindTimer = Glib::signal_timeout().connect(
            [this] {
                StartBindAnimation();
                return false;
            },
            kBindVisibleCheckMs);
        return;
    }
    m_bind.Start();
    BindAnimationStep();
    m_bindTimer = Glib::signal_timeout().connect([this] { return BindAnimationStep(); },
                                                 BindAnimation::kStepMs);
}

bool CVavorGame::BindAnimationStep() {
    if (!m_pImgBind || m_closed) return false;
    if (!m_bind.Step(m_state.m_bPromoFlag == 1)) {
        m_bindShown = false;
        Relayout();
        queue_draw_area(0, 0, m_nWidth, kTitleBarHeight);
        return false;
    }
    Invalidate({m_layout.bind});
    return true;
}

void CVavorGame::SetBossHidden() {
    if (m_host.PageHidden()) return;
    m_host.SetPageHidden(true);
    m_popups.SetHidden(true);
    m_service.SetChatHidden(true);
}

void CVavorGame::on_show() {
    // However the window comes back (the key, the notification icon, a server
    // picked again), the boss key's silence ends with it.
    if (m_host.PageHidden()) {
        m_host.SetPageHidden(false);
        m_popups.SetHidden(false);
        m_service.SetChatHidden(false);
    }
    Gtk::Window::on_show();
}

void CVavorGame::StartCustomerService(const std::string& text) {
    m_service.Start(text);
}

void CVavorGame::Close() {
    if (m_closed) return;
    m_closed = true;
    // The service's workers and timers end first: none of them may reach
    // the window once it starts to go.
    m_service.Close();
    *m_alive = false;
    m_bindTimer.disconnect();
    m_popups.CloseAll();
    // The pass's worker ends before the window does, and tells nothing.
    m_cleaner.Stop();
    m_spinnerTimer.disconnect();
    m_host.Close();
    m_pImgBack.reset();
    m_pImgLogo.reset();
    m_pImgClose.reset();
    m_pImgMin.reset();
    m_pImgMax.reset();
    m_pImgRestore.reset();
    m_pImgServer.reset();
    m_pImgClean.reset();
    m_pImgCleaning.reset();
    m_pImgBoss.reset();
    m_pImgPay.reset();
    m_pImgSpinner.reset();
    m_pImgBind.reset();
    m_pImgService.reset();
    hide();
    if (g_pGameWnd == this) g_pGameWnd = nullptr;
}

}  // namespace zelvane
