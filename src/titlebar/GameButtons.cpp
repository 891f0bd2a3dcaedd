/*
 * Turns pointer moves, presses and releases on the game title bar into button states, redraw
 * rectangles, tooltip changes and window actions. Hover states live in a HoverButtons whose slots
 * follow kHoverOrder, and SyncRects copies the current layout's rects into it on every move, so a
 * bar laid out anew is tested where it now is. OnDown records in m_pressed what the press went
 * down on. OnUp clears that record, resets the button under the release if it is in its needed
 * state, and acts only when that button is also the one pressed.
 */
#include "titlebar/GameButtons.h"

#include <iterator>

namespace zelvane {
namespace {

// Pairs a button with a pointer to its rect in TitleBarLayout, so one table serves both the hit
// test and the copying of rects.
struct Slot {
    GameButton button;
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

// The rects are the layout's, taken at each move.
GameButtons::GameButtons() : m_hover(std::vector<SkinRect>(std::size(kHoverOrder))) {}

// A linear search of the hover order: kMax gives slot 2, and kNone, which is not in the table,
// gives -1.
int GameButtons::SlotOf(GameButton b) {
    for (std::size_t i = 0; i < std::size(kHoverOrder); ++i) {
        if (kHoverOrder[i].button == b) return static_cast<int>(i);
    }
    return -1;
}

int GameButtons::state(GameButton b) const {
    const int slot = SlotOf(b);
    // A button with no slot reads as normal (0).
    return slot < 0 ? 0 : m_hover.state(slot);
}

void GameButtons::SetState(GameButton b, int s) {
    const int slot = SlotOf(b);
    if (slot >= 0) m_hover.set_state(slot, s);
}

void GameButtons::SyncRects(const Context& c) {
    std::vector<SkinRect> rects;
    rects.reserve(std::size(kHoverOrder));
    // Applies each slot's member pointer to the layout, so the HoverButtons slot i always holds
    // the rect of kHoverOrder[i].
    for (const Slot& slot : kHoverOrder) rects.push_back((*c.layout).*slot.rect);
    m_hover.SetRects(rects);
}

// Queues every button's rect, the service button included although it has no hover slot, so a
// change of hot button redraws the whole row.
void GameButtons::InvalidateAll(const Context& c, Result& r) {
    const TitleBarLayout& l = *c.layout;
    r.invalidate.insert(r.invalidate.end(),
                        {l.close, l.min, l.max, l.server, l.boss, l.service, l.pay});
    const SkinRect& cl = l.clean;
    // While a pass runs, the clean button is redrawn as four strips around a hole from left+5 to
    // left+22 and top+2 to bottom-2, which holds the spinner's 16 x 16 square at (4, 4). For a
    // clean rect {100, 0, 130, 22} the strips are {122,0,130,22}, {100,0,105,22}, {100,0,122,2}
    // and {100,20,122,22}.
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
    SyncRects(c);
    // The hit is taken before HoverButtons sees the move, so the bind check below can return
    // before any hover state changes.
    const int hit = m_hover.HitTest(x, y);
    // The bind button sits between the others: resting on it keeps them as
    // they are.
    if (hit < 0 && c.bind_active && c.layout->bind.Contains(x, y)) return r;
    const HoverButtons::Move move = m_hover.OnMove(x, y);
    // Off every button the hot button is cleared and the whole row redrawn; the tooltip is left as
    // it was.
    if (hit < 0) {
        m_hot = GameButton::kNone;
        InvalidateAll(c, r);
        return r;
    }
    const GameButton button = kHoverOrder[hit].button;
    // The hot button and the redraw change only when the hover move reports a redraw, so moving
    // within one button queues nothing.
    if (move.redraw) {
        m_hot = button;
        InvalidateAll(c, r);
    }
    // Any button but the boss key hides the tooltip.
    r.tooltip = button == GameButton::kBoss ? TooltipChange::kShow : TooltipChange::kHide;
    return r;
}

GameButtons::Result GameButtons::OnDown(const Context& c, int x, int y) {
    Result r;
    const TitleBarLayout& l = *c.layout;
    // Cleared first, so a press on no button leaves kNoPress behind for the release to find.
    m_pressed = kNoPress;
    for (auto [button, rect] :
         {std::pair{GameButton::kClose, l.close}, std::pair{GameButton::kMin, l.min},
          std::pair{GameButton::kMax, l.max}}) {
        if (!rect.Contains(x, y)) continue;
        // Only a hot button turns pressed (2) and is redrawn; a press on one in another state is
        // still recorded in m_pressed, but its state stays as it was.
        if (state(button) == 1) {
            SetState(button, 2);
            r.invalidate.push_back(rect);
        }
        m_pressed = static_cast<int>(button);
        return r;
    }
    // These buttons keep their hot state through the press; only m_pressed marks them.
    for (auto [button, rect] :
         {std::pair{GameButton::kServer, l.server}, std::pair{GameButton::kClean, l.clean},
          std::pair{GameButton::kBoss, l.boss}, std::pair{GameButton::kPay, l.pay}}) {
        if (rect.Contains(x, y)) {
            m_pressed = static_cast<int>(button);
            return r;
        }
    }
    // Bind is tried after the buttons and, like them, acts on the release.
    if (c.bind_active && l.bind.Contains(x, y)) {
        m_pressed = kBindPress;
        return r;
    }
    // The service button acts on the press itself, not on the release.
    if (c.service_active && l.service.Contains(x, y)) {
        r.action = GameAction::kService;
        return r;
    }
    // A caption press starts a drag only when the context allows it; otherwise nothing is asked.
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
    // The rules are tried in this order, and the first whose rect holds the point and whose state
    // matches ends the search.
    const Rule rules[] = {
        {GameButton::kClose, l.close, 2, GameAction::kConfirmExit},
        {GameButton::kMax, l.max, 2, GameAction::kToggleMaximize},
        {GameButton::kMin, l.min, 2, GameAction::kMinimize},
        {GameButton::kServer, l.server, 1, GameAction::kConfirmExit},
        {GameButton::kClean, l.clean, 1, GameAction::kCleanCache},
        {GameButton::kBoss, l.boss, 1, GameAction::kBossKey},
        {GameButton::kPay, l.pay, 1, GameAction::kPay},
    };
    // Read and cleared at once, so every release ends the press whatever it lands on.
    const int pressed = m_pressed;
    m_pressed = kNoPress;
    for (const Rule& rule : rules) {
        // A match resets the button and redraws it even after a press elsewhere; the action
        // follows only when the press was on this button. A press on the caption released over a
        // hot boss button resets it to 0 and returns no action.
        if (!rule.rect.Contains(x, y) || state(rule.button) != rule.needed) continue;
        SetState(rule.button, 0);
        r.invalidate.push_back(rule.rect);
        if (pressed == static_cast<int>(rule.button)) r.action = rule.action;
        return r;
    }
    // The bind action needs the press to have gone down on the bind button as well.
    if (c.bind_active && l.bind.Contains(x, y) && pressed == kBindPress) {
        r.action = GameAction::kBind;
    }
    return r;
}

}  // namespace zelvane
