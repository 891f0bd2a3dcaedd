#pragma once

#include <gtkmm/window.h>

#include <memory>
#include <optional>
#include <string>

#include "bosskey/CBosskey.h"
#include "game/CacheCleaner.h"
#include "game/CustomerService.h"
#include "game/GameFrameDrag.h"
#include "game/GamePopups.h"
#include "gameview/GameViewArea.h"
#include "gameview/GameViewSession.h"
#include "hostshare/GameFrame.h"
#include "platform/MessageBox.h"
#include "platform/UiPost.h"
#include "seam/Launcher.h"
#include "seam/Popup.h"
#include "seam/SignInStore.h"
#include "seam/WebSession.h"
#include "titlebar/GameButtons.h"
#include "titlebar/GameTitleBar.h"
#include "titlebar/TitleBarAnimations.h"

namespace zelvane {

// The window the player plays in: a borderless frame with a self-drawn 40-pixel
// title bar, and below it the game page, which the game view host shows in a
// window of its own that this frame embeds and keeps sized. It coordinates its
// parts (the title bar's face and animations, the frame's drags, the game
// page's session, the pop-ups, the cleaner, customer service) and owns the
// order in which they go.
class CVavorGame : public Gtk::Window, public IGameWindow {
public:
    // The web session gives the window its portal cookies, its pop-ups and
    // chat, and the engine data the cleaner clears; it outlives the window.
    // A game view host waiting in `standby` (may be null) shows its game.
    CVavorGame(IGameHost& launcher, GameInfo game, IWebSession& web, GameViewStandby* standby);
    ~CVavorGame() override;

    // IGameWindow
    Gtk::Window& window() override { return *this; }
    void Maximize() override;
    void Close() override;
    void StartCustomerService(const std::string& text) override;
    void SetBossHidden() override;

    void ToggleMaximize();
    bool IsMaximized() const;
    // Sends a command to the game view host once it has reported its window.
    void SendViewCommand(uint32_t code, const std::string& text);
    // The clear-cache button: one cleaning pass at a time.
    void StartCacheClean();

    // What tests and the other windows look at.
    const TitleBarLayout& layout() const { return m_layout; }
    const GameButtons& buttons() const { return m_buttons; }
    std::optional<unsigned long> GameViewId() const { return m_session.host().ViewId(); }
    // The host's view is in the game area.
    bool GameViewEmbedded() const { return m_session.host().Embedded(); }
    int BindFrame() const { return m_animations.bind().frame(); }
    GamePopups& popups() { return m_popups; }
    bool Cleaning() const { return m_bCleaning; }
    int SpinnerFrame() const { return m_animations.spinner().frame(); }
    const SkinRect& BindRect() const { return m_layout.bind; }
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    // The host has heard of the first maximise.
    bool MaxNotified() const { return m_bMaxNotified; }
    // A pop-up the player asked for is on its way.
    bool ShowsBusyCursor() const { return m_frame.busy(); }
    const CustomerService& service() const { return m_service; }
    // The boss key has the window hidden, its pages silent.
    bool BossHidden() const { return m_session.host().PageHidden(); }
    // The game page's sound as its host reports it.
    GamePageAudio GamePageSound() const { return m_session.host().PageAudio(); }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_size_allocate(Gtk::Allocation& allocation) override;
    bool on_motion_notify_event(GdkEventMotion* event) override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_leave_notify_event(GdkEventCrossing* event) override;
    bool on_key_press_event(GdkEventKey* event) override;
    bool on_delete_event(GdkEventAny* event) override;
    bool on_window_state_event(GdkEventWindowState* event) override;
    void on_show() override;

private:
    bool OnQueryTooltip(int x, int y, bool keyboard, const Glib::RefPtr<Gtk::Tooltip>& tip);
    void Relayout();
    GameButtons::Context ButtonContext() const;
    void RunAction(GameAction action, GdkEventButton* event);
    void ConfirmExitGame();
    void OpenBossKeyDialog();
    void Restore();
    // The maximised state changed, by the player or by the window manager.
    void OnMaximizedChanged(bool maximized);
    // Takes a size the window is given at once, before the window manager
    // confirms it.
    void TakeSize(int width, int height);
    void SetPagesHidden(bool hidden);

    IGameHost& m_launcher;
    const SignInStore& m_signIn;
    sigc::connection m_signInChanged;
    GameInfo m_game;
    int m_nWidth = 0;
    int m_nHeight = 0;
    bool m_bMaxNotified = false;
    // Where a window manager runs, it keeps the maximised state and this
    // window follows what it reports; otherwise the window places itself.
    bool m_wm = false;
    GdkWindowState m_wmState = GdkWindowState(0);
    // The pay page goes back to its place once the new size is known.
    bool m_placePayOnSize = false;

    GameTitleBar m_face;
    TitleBarLayout m_layout;
    GameButtons m_buttons;
    bool m_bindShown = false;
    bool m_bCleaning = false;
    bool m_bTracking = false;
    bool m_tooltipShown = false;
    TitleBarAnimations m_animations;

    GameFrameDrag m_frame;
    GameGeometry m_firstPlace{};

    GameViewArea m_area;
    GameViewSession m_session;
    // Holds the game view's area under the pop-ups.
    GamePopups m_popups;
    CacheCleaner m_cleaner;
    CustomerService m_service;
    bool m_closed = false;
    // Go before the parts their answers reach.
    MessageBox m_exitBox;
    std::unique_ptr<CBosskey> m_bossKeyDialog;
    PostTarget m_post;
};

}  // namespace zelvane
