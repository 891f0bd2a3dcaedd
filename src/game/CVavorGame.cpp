#include "game/CVavorGame.h"

#include <gtkmm/tooltip.h>

#include "bosskey/CBosskey.h"
#include "platform/MessageBox.h"
#include "platform/Screen.h"
#include "titlebar/TitleBarAccessible.h"
#include "viewwire/ViewCommands.h"

namespace zelvane {
namespace {

GameGeometry ToGeometry(const ScreenRect& r) {
    return {r.x, r.y, r.width, r.height};
}

}  // namespace

CVavorGame::CVavorGame(IGameHost& launcher, GameInfo game, IWebSession& web,
                       GameViewStandby* standby)
    : m_launcher(launcher),
      m_signIn(launcher.signin()),
      m_game(std::move(game)),
      m_animations(*this, m_layout,
                   {.cleaning = [this] { return m_bCleaning; },
                    .bind_shown = [this] { return m_bindShown && !m_closed; },
                    .bound = [this] { return m_signIn->m_bPromoFlag == 1; },
                    .bind_ended =
                        [this] {
                            m_bindShown = false;
                            Relayout();
                            queue_draw_area(0, 0, m_nWidth, kTitleBarHeight);
                        }}),
      m_frame(*this),
      m_session(launcher, web, m_game.address, standby),
      m_popups(launcher, web),
      m_cleaner(
          {[this](uint32_t code, const std::string& text) {
               return m_session.host().Send(code, text);
           },
           [&web](std::function<void()> done) { web.ClearDataExceptCookies(std::move(done)); },
           [this] { m_bCleaning = false; }},
          ClientCacheFolder()),
      m_service(launcher, web,
                {.window = this,
                 .invalidate_title = [this] { queue_draw_area(0, 0, m_nWidth, kTitleBarHeight); },
                 .relayout = [this] { Relayout(); },
                 .bind_shown = [this] { return m_bindShown; },
                 .layer = &m_popups.layer()}) {
    set_decorated(false);
    set_app_paintable(true);
    set_title(GameTitleBar::kWindowText);
    m_wm = m_frame.ManagerMaximizes();
    add_events(Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK |
               Gdk::LEAVE_NOTIFY_MASK);
    if (auto icon = m_face.Icon()) set_icon(icon);
    // The first place comes from the monitor's size, and then goes whole
    // into its work area, out from under the panels.
    const ScreenRect screen = PrimaryMonitor();
    GameGeometry g = InitialGameGeometry(screen.width, screen.height);
    g.x += screen.x;
    g.y += screen.y;
    m_firstPlace = FitIntoWorkArea(g, ToGeometry(PrimaryWorkArea()));
    m_nWidth = m_firstPlace.width;
    m_nHeight = m_firstPlace.height;
    m_bindShown = m_signIn->m_bPromoFlag == 0 && m_face.HasBindPicture();
    Relayout();
    // The title bar's buttons for screen readers, each with its click's action.
    AttachSkinAccessible(
        *this,
        GameTitleBar::kWindowText + (m_game.server_name.empty() ? "" : "--" + m_game.server_name),
        TitleBarAccessibleItems(
            {.layout = [this]() -> const TitleBarLayout& { return m_layout; },
             .bind_offered =
                 [this] { return ButtonContext().bind_active && m_animations.bind().frame() >= 0; },
             .service_present = [this] { return m_service.DataPresent(); },
             .maximized = [this] { return IsMaximized(); },
             .run = [this](GameAction action) { RunAction(action, nullptr); }}));

    m_popups.layer().set_base(m_area);
    // From the click until the page the player asked for shows, the pointer
    // says that something is coming.
    m_popups.layer().set_on_awaiting([this](bool busy) { m_frame.SetBusy(busy); });
    add(m_popups.layer());
    m_area.add(m_session.host().widget());
    m_area.show();
    m_popups.layer().show();
    set_default_size(m_nWidth, m_nHeight);
    m_frame.MoveResize(m_firstPlace);

    set_has_tooltip(true);
    signal_query_tooltip().connect(sigc::mem_fun(*this, &CVavorGame::OnQueryTooltip));
    m_session.host().set_on_report(
        [this](uint32_t code, const std::string& text) { m_cleaner.OnHostReport(code, text); });

    // The host plugs its page into this window's socket, which needs an X id.
    realize();
    // The host sizes the page from this window before it loads it, so it
    // starts once the launcher has maximised the window or not.
    m_post.Post([this] {
        if (!m_closed) m_session.Start(*this);
    });
    if (m_bindShown) m_animations.StartBindSoon();
    m_signInChanged = m_signIn.signal_changed().connect([this](SignInStore::Field field) {
        if (field == SignInStore::Field::kPromoFlag && m_signIn->m_bPromoFlag != 0) {
            m_animations.Bound();
        }
    });
}

CVavorGame::~CVavorGame() {
    DetachSkinAccessible(*this);
    Close();
}

void CVavorGame::Relayout() {
    m_layout = m_face.Layout(m_nWidth, m_bindShown);
    m_service.ApplyPlacement(m_layout, m_nWidth);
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
    return m_frame.sizer().IsMaximized(m_nWidth, m_nHeight);
}

void CVavorGame::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::Window::on_size_allocate(allocation);
    if (allocation.get_width() == m_nWidth && allocation.get_height() == m_nHeight) return;
    TakeSize(allocation.get_width(), allocation.get_height());
}

bool CVavorGame::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    m_face.Paint(cr, {.layout = m_layout,
                      .buttons = m_buttons,
                      .width = m_nWidth,
                      .height = m_nHeight,
                      .maximized = IsMaximized(),
                      .cleaning = m_bCleaning,
                      .spinner = m_animations.spinner(),
                      .bind_frame = m_bindShown ? m_animations.bind().frame() : -1,
                      .service_drawn = m_service.ButtonDrawn(),
                      .server_name = m_game.server_name});
    // The game view on top.
    return Gtk::Window::on_draw(cr);
}

GameButtons::Context CVavorGame::ButtonContext() const {
    GameButtons::Context c;
    c.layout = &m_layout;
    c.bind_active = m_bindShown && m_signIn->m_bPromoFlag == 0;
    c.service_active = m_service.DataPresent();
    c.cleaning = m_bCleaning;
    c.caption_drag = !m_launcher.game_maximized();
    return c;
}

bool CVavorGame::on_motion_notify_event(GdkEventMotion* event) {
    if (m_frame.OnMotion(*event)) return true;
    const int x = static_cast<int>(event->x), y = static_cast<int>(event->y);
    const FrameHit hit = FrameHitTest(m_nWidth, m_nHeight, x, y);
    m_frame.ShowCursorFor(hit);
    if (hit == FrameHit::kNone) {
        GameButtons::Result r = m_buttons.OnMove(ButtonContext(), x, y);
        QueueDrawRects(*this, r.invalidate);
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
    tip->set_text(m_launcher.boss_key_name());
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
        m_frame.ForgetCaption();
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
            m_frame.StartResize(hit, *event);
        }
        return true;
    }
    GameButtons::Result r = m_buttons.OnDown(ButtonContext(), x, y);
    QueueDrawRects(*this, r.invalidate);
    RunAction(r.action, event);
    return true;
}

bool CVavorGame::on_button_release_event(GdkEventButton* event) {
    if (event->button == 1) m_frame.ForgetCaption();
    if (m_frame.Dragging()) {
        m_frame.EndResize();
        return true;
    }
    if (event->button != 1) return Gtk::Window::on_button_release_event(event);
    GameButtons::Result r =
        m_buttons.OnUp(ButtonContext(), static_cast<int>(event->x), static_cast<int>(event->y));
    QueueDrawRects(*this, r.invalidate);
    RunAction(r.action, event);
    return true;
}

void CVavorGame::RunAction(GameAction action, GdkEventButton* event) {
    switch (action) {
        case GameAction::kNone: break;
        case GameAction::kConfirmExit: ConfirmExitGame(); break;
        case GameAction::kMinimize: iconify(); break;
        case GameAction::kToggleMaximize: ToggleMaximize(); break;
        case GameAction::kBossKey: OpenBossKeyDialog(); break;
        case GameAction::kPay: m_popups.OnPayButton(m_nWidth); break;
        case GameAction::kBind: m_popups.OnBindButton(m_nWidth, m_nHeight); break;
        case GameAction::kCaptionDrag: m_frame.PressCaption(*event); break;
        case GameAction::kCleanCache: StartCacheClean(); break;
        case GameAction::kService: m_service.OnClick(); break;
    }
}

void CVavorGame::ConfirmExitGame() {
    MessageBoxRequest request{"确定要退出当前正在玩的游戏吗？", "退出提示", MbButtons::kOkCancel,
                              MbIcon::kWarning, true};
    // A second press while the question is up asks nothing more.
    m_exitBox.Show(nullptr, request, [this](MbResult result) {
        if (result == MbResult::kOk) m_launcher.PostCloseGame();
    });
}

void CVavorGame::OpenBossKeyDialog() {
    // One dialog at a time, however the button is pressed (an assistive
    // tool's press is not held back by the dialog's modality).
    if (m_bossKeyDialog && m_bossKeyDialog->is_open()) return;
    m_bossKeyDialog = std::make_unique<CBosskey>(*this, m_launcher.boss_key_host());
    m_bossKeyDialog->Open([this](CBosskey::Result) {
        // Let go after its own handler, which runs this, has returned.
        m_post.Post([this] {
            if (m_bossKeyDialog && !m_bossKeyDialog->is_open()) m_bossKeyDialog.reset();
        });
    });
}

void CVavorGame::Maximize() {
    // The work area of the monitor the window is on, as its panels are now.
    const GameGeometry workArea = ToGeometry(WorkAreaOf(*this));
    m_frame.FollowWorkArea(workArea);
    const GameGeometry area = m_frame.sizer().Maximize(m_frame.Place(m_firstPlace), workArea);
    m_launcher.SetGameMaximized(true);
    if (m_wm) {
        // The window manager places the window; its answer comes back as a
        // state change.
        maximize();
        return;
    }
    m_frame.MoveResize(area);
    // The layout follows at once, so the maximise button's picture is right
    // before the window manager confirms the size.
    TakeSize(area.width, area.height);
    OnMaximizedChanged(true);
}

void CVavorGame::Restore() {
    const GameGeometry workArea = ToGeometry(WorkAreaOf(*this));
    m_frame.FollowWorkArea(workArea);
    const GameGeometry g = m_frame.sizer().Restore(ToGeometry(MonitorOf(*this)), workArea);
    if (m_wm) {
        // A window manager that maximised the window by itself (one shown at
        // the work area's size) has no smaller size of its own to give back:
        // the place to go is asked for right after the state.
        unfullscreen();
        unmaximize();
        m_frame.AskRestoreTo(g);
        return;
    }
    m_frame.MoveResize(g);
    TakeSize(g.width, g.height);
    OnMaximizedChanged(false);
}

void CVavorGame::ToggleMaximize() {
    if (IsMaximized()) {
        m_launcher.SetGameMaximized(false);
        Restore();
    } else {
        Maximize();
    }
    m_popups.PlacePay(m_nWidth);
    // Where the window manager sizes the window, again once it has.
    m_placePayOnSize = m_wm;
}

void CVavorGame::OnMaximizedChanged(bool maximized) {
    m_launcher.SetGameMaximized(maximized);
    if (maximized && !m_bMaxNotified && m_session.host().Serving()) {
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
        if (was && m_frame.Dragging()) m_frame.EndResize();
        if (was) m_frame.OnRestored();
        m_placePayOnSize = true;
        OnMaximizedChanged(!was);
    }
    return Gtk::Window::on_window_state_event(event);
}

bool CVavorGame::on_key_press_event(GdkEventKey* event) {
    if (event->keyval == GDK_KEY_Escape) return true;
    if (event->keyval == GDK_KEY_F9) m_session.Refresh();
    return Gtk::Window::on_key_press_event(event);
}

bool CVavorGame::on_delete_event(GdkEventAny*) {
    // A close from the window manager returns to the launcher as the close
    // button does, instead of leaving the player with no window at all.
    m_launcher.PostCloseGame();
    return true;
}

void CVavorGame::SendViewCommand(uint32_t code, const std::string& text) {
    m_session.host().Send(code, text);
}

void CVavorGame::StartCacheClean() {
    if (m_bCleaning || m_closed || !m_cleaner.Start()) return;
    m_bCleaning = true;
    QueueDrawRects(*this, {m_layout.clean});
    m_animations.Spin();
}

void CVavorGame::SetPagesHidden(bool hidden) {
    m_session.host().SetPageHidden(hidden);
    m_popups.SetHidden(hidden);
    m_service.SetChatHidden(hidden);
}

void CVavorGame::SetBossHidden() {
    if (!m_session.host().PageHidden()) SetPagesHidden(true);
}

void CVavorGame::on_show() {
    // However the window comes back (the key, the notification icon, a server
    // picked again), the boss key's silence ends with it.
    if (m_session.host().PageHidden()) SetPagesHidden(false);
    Gtk::Window::on_show();
}

void CVavorGame::StartCustomerService(const std::string& text) {
    m_service.Start(text);
}

void CVavorGame::Close() {
    if (m_closed) return;
    m_closed = true;
    m_signInChanged.disconnect();
    // Its boxes and dialog go with it, unanswered.
    m_exitBox.Close();
    m_bossKeyDialog.reset();
    // The service's workers and timers end first: none of them may reach
    // the window once it starts to go.
    m_service.Close();
    m_animations.Stop();
    m_popups.CloseAll();
    // The pass's worker ends before the window does, and tells nothing.
    m_cleaner.Stop();
    m_session.Close();
    m_face.Reset();
    hide();
}

}  // namespace zelvane
