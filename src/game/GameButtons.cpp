/*
 * Tracks each title-bar button through three states held in its own int: 0 at rest, 1 once the
 * pointer has entered it, and 2 once close, minimise or maximise has been pressed after that.
 * OnMove, OnDown and OnUp each take a Context holding the layout and return a Result. The Result
 * lists rectangles to repaint, plus an action or tooltip change for the caller to carry out. A
 * button acts on release only from the state its rule asks for. m_hot names the one button that
 * ResetAll leaves alone.
 */
#include "game/GameButtons.h"

namespace zelvane {
namespace {

struct Slot {
    GameButton button;
    // A pointer to member, so one table serves whatever layout a Context carries.
    SkinRect TitleBarLayout::*rect;
};

// The order in which a point is tested against the buttons.
constexpr Slot kHoverOrder[] = {
    {GameButton::kClose, &TitleBarLayout::close}, {GameButton::kMin, &TitleBarLayout::min},
    {GameButton::kMax, &TitleBarLayout::max},     {GameButton::kServer, &TitleBarLayout::server},
    {GameButton::kClean, &TitleBarLayout::clean}, {GameButton::kBoss, &TitleBarLayout::boss},
    {GameButton::kPay, &TitleBarLayout::pay},
};

}  // namespace

// Gives the state field for b by reference, so callers can read and set it. For kNone a scratch
// field is zeroed and returned, so a write through it is lost at the next call.
int& GameButtons::StateOf(GameButton b) {
    switch (b) {
        case GameButton::kClose: return m_close;
        case GameButton::kMin: return m_min;
        case GameButton::kMax: return m_max;
        case GameButton::kServer: return m_server;
        case GameButton::kClean: return m_clean;
        case GameButton::kBoss: return m_boss;
        case GameButton::kPay: return m_pay;
        case GameButton::kNone: break;
    }
    // No button: a slot that nothing reads.
    m_noButton = 0;
    return m_noButton;
}

int GameButtons::state(GameButton b) const {
    return const_cast<GameButtons*>(this)->StateOf(b);
}

void GameButtons::ResetAll(const Context& c, Result& r) {
    for (const Slot& slot : kHoverOrder) {
        // The hot button keeps its state and every other button goes back to 0, so no stale hover
        // or press is left on another button.
        if (slot.button != m_hot) StateOf(slot.button) = 0;
    }
    const TitleBarLayout& l = *c.layout;
    // Every button is repainted, plus the service area, whether or not its state changed.
    r.invalidate.insert(r.invalidate.end(),
                        {l.close, l.min, l.max, l.server, l.boss, l.service, l.pay});
    const SkinRect& cl = l.clean;
    // With clean at left 100, top 10 and bottom 30, the four strips leave x 105 to 122 and y 12 to
    // 28 unpainted.
    if (c.cleaning) {
        // Around the spinner only, which draws itself.
        r.invalidate.insert(r.invalidate.end(),
                            {{cl.left + 22, cl.top, cl.right, cl.bottom},
                             {cl.left, cl.top, cl.left + 5, cl.bottom},
                             {cl.left, cl.top, cl.left + 22, cl.top + 2},
                             {cl.left, cl.bottom - 2, cl.left + 22, cl.bottom}});
    } else {
        r.invalidate.push_back(cl);
    }
}

GameButtons::Result GameButtons::OnMove(const Context& c, int x, int y) {
    Result r;
    for (const Slot& slot : kHoverOrder) {
        if (!((*c.layout).*slot.rect).Contains(x, y)) continue;
        int& s = StateOf(slot.button);
        // Only entering a button at rest changes anything. Moving within one already at 1 or 2
        // repaints nothing, so a pressed button stays pressed while the pointer wanders inside it.
        if (s == 0) {
            s = 1;
            m_hot = slot.button;
            ResetAll(c, r);
        }
        // Only the boss button shows a tooltip; hovering any other button hides it.
        r.tooltip = slot.button == GameButton::kBoss ? TooltipChange::kShow : TooltipChange::kHide;
        return r;
    }
    // Over the bind area, while it is offered, the hover states are kept exactly as they are.
    if (c.bind_active && c.layout->bind.Contains(x, y)) return r;
    m_hot = GameButton::kNone;
    ResetAll(c, r);
    return r;
}

GameButtons::Result GameButtons::OnDown(const Context& c, int x, int y) {
    Result r;
    const TitleBarLayout& l = *c.layout;
    // Only close, minimise and maximise take a press, and only from state 1. A press on one of
    // them that was never entered is swallowed without effect.
    for (auto [button, rect] :
         {std::pair{GameButton::kClose, l.close}, std::pair{GameButton::kMin, l.min},
          std::pair{GameButton::kMax, l.max}}) {
        if (!rect.Contains(x, y)) continue;
        if (StateOf(button) == 1) {
            StateOf(button) = 2;
            r.invalidate.push_back(rect);
        }
        return r;
    }
    if (c.bind_active && l.bind.Contains(x, y)) return r;
    if (c.service_active && l.service.Contains(x, y)) {
        r.action = GameAction::kService;
        return r;
    }
    // A caption press becomes a drag only when the context allows it.
    if (l.caption.Contains(x, y) && c.caption_drag) r.action = GameAction::kCaptionDrag;
    return r;
}

GameButtons::Result GameButtons::OnUp(const Context& c, int x, int y) {
    Result r;
    const TitleBarLayout& l = *c.layout;
    struct Rule {
        GameButton button;
        SkinRect rect;
        int needed;  // the state the button must be in to act
        GameAction action;
    };
    // Close, maximise and minimise need the press from OnDown, while the others act straight from
    // hover. The server button asks for the same exit confirmation as close. Where rectangles
    // overlap, the earlier rule wins.
    const Rule rules[] = {
        {GameButton::kClose, l.close, 2, GameAction::kConfirmExit},
        {GameButton::kMax, l.max, 2, GameAction::kToggleMaximize},
        {GameButton::kMin, l.min, 2, GameAction::kMinimize},
        {GameButton::kServer, l.server, 1, GameAction::kConfirmExit},
        {GameButton::kClean, l.clean, 1, GameAction::kCleanCache},
        {GameButton::kBoss, l.boss, 1, GameAction::kBossKey},
        {GameButton::kPay, l.pay, 1, GameAction::kPay},
    };
    for (const Rule& rule : rules) {
        // A button in the wrong state is skipped, so the release can still reach the bind check
        // below.
        if (!rule.rect.Contains(x, y) || StateOf(rule.button) != rule.needed) continue;
        // Back to 0, so the next move over it counts as entering again.
        StateOf(rule.button) = 0;
        r.invalidate.push_back(rule.rect);
        r.action = rule.action;
        return r;
    }
    if (c.bind_active && l.bind.Contains(x, y)) r.action = GameAction::kBind;
    return r;
}

}  // namespace zelvane
