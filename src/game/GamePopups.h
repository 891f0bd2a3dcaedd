#pragma once

#include <memory>

#include "game/PopupLayer.h"
#include "seam/Launcher.h"
#include "seam/Popup.h"
#include "seam/WebSession.h"
#include "skin/SkinRect.h"

namespace zelvane {

// Where the pop-ups go in a game window of width x height: the pay page
// 400 pixels left of the right edge, just under the title bar; the
// promotion page in the middle, the halves cut toward zero.
SkinRect PayPopupPlace(int width);
SkinRect PromotionPopupPlace(int width, int height);

// The game window's pop-ups, at most one of each: the pay page the portal
// handed over, and the promotion (account binding) page. Each is made on
// demand, out of sight and with the busy pointer until its page has painted,
// and goes only when its page closes it or the game window does.
class GamePopups {
public:
    GamePopups(IGameHost& launcher, IWebSession& web);
    ~GamePopups();
    GamePopups(const GamePopups&) = delete;
    GamePopups& operator=(const GamePopups&) = delete;

    // The game window's content: the game view's area under the pop-ups.
    PopupLayer& layer() { return m_layer; }

    // The pay button of a window `width` pixels wide.
    void OnPayButton(int width);
    // The bind button of a window of width x height, while it is offered.
    void OnBindButton(int width, int height);
    // After a maximise or restore the pay page goes back to its place.
    void PlacePay(int width);
    // WM_CLOSE_PAY and WM_CLOSE_PROMO.
    void OnClosePay();
    void OnClosePromo();
    // The game window closes: no pop-up and no page is left.
    void CloseAll();
    // The boss key hid the game window, or showed it again: every pop-up,
    // also one made meanwhile, follows (IWebPopup::SetHidden).
    void SetHidden(bool hidden);

    IWebPopup* pay() const { return m_pPayWnd.get(); }
    IWebPopup* promotion() const { return m_pPromoWnd.get(); }

private:
    std::unique_ptr<IWebPopup> Make(WebPopupOptions options, const SkinRect& place);
    void Drop(std::unique_ptr<IWebPopup>& popup);

    IGameHost& m_launcher;
    IWebSession& m_web;
    PopupLayer m_layer;
    std::unique_ptr<IWebPopup> m_pPayWnd;
    std::unique_ptr<IWebPopup> m_pPromoWnd;
    bool m_closed = false;
    bool m_hidden = false;
};

}  // namespace zelvane
