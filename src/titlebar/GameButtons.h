#pragma once

#include <vector>

#include "hostshare/GameFrame.h"
#include "skin/HoverButtons.h"

namespace zelvane {

// The title-bar buttons' numbers, as the hot-button number holds them.
enum class GameButton {
    kNone = 0,
    kClose = 1,
    kMin = 2,
    kMax = 3,
    kServer = 4,
    kClean = 5,
    kBoss = 6,
    kPay = 8,
};

// What a mouse event on the title bar asks the window to do.
enum class GameAction {
    kNone,
    kConfirmExit,  // close or server select: ask, then back to the launcher
    kMinimize,
    kToggleMaximize,
    kCleanCache,
    kBossKey,
    kPay,
    kBind,     // the promotion pop-up
    kService,  // the customer-service button
    kCaptionDrag,
};

enum class TooltipChange { kKeep, kShow, kHide };

// The hover, press and release rules of the game window's title bar. Close,
// minimise and maximise go normal (0), hot (1), pressed (2) and act on release
// while pressed; the other buttons go normal and hot and act on release while
// hot. Leaving a button resets it unless the mouse moves onto the bind button.
// Every button acts only on a release that follows a press on that same
// button: a release that lands on one after a press elsewhere (the second
// click of a caption double-click that resized the window under the pointer,
// say) does nothing.
class GameButtons {
public:
    struct Context {
        const TitleBarLayout* layout = nullptr;
        bool bind_active = false;     // the bind button is offered (promotion flag 0)
        bool service_active = false;  // customer-service data is present
        bool cleaning = false;        // the clear-cache spinner is running
        bool caption_drag = false;    // the window may be dragged by its caption
    };
    struct Result {
        GameAction action = GameAction::kNone;
        TooltipChange tooltip = TooltipChange::kKeep;
        std::vector<SkinRect> invalidate;
    };

    GameButtons();

    Result OnMove(const Context& c, int x, int y);
    Result OnDown(const Context& c, int x, int y);
    Result OnUp(const Context& c, int x, int y);
    // The press under way is no button's: a double-click took it.
    void CancelPress() { m_pressed = kNoPress; }

    int state(GameButton b) const;
    GameButton hot() const { return m_hot; }

private:
    // The button's slot in the hover order, or -1.
    static int SlotOf(GameButton b);
    void SetState(GameButton b, int s);
    void SyncRects(const Context& c);
    void InvalidateAll(const Context& c, Result& r);

    HoverButtons m_hover;
    GameButton m_hot = GameButton::kNone;
    // What the last press went down on: a title-bar button, the bind button
    // (kBindPress) or nothing.
    static constexpr int kNoPress = -1;
    static constexpr int kBindPress = -2;
    int m_pressed = kNoPress;
};

}  // namespace zelvane
