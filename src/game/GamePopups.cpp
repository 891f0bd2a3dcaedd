/*
 * Owns the pay and promotion pop-ups and the PopupLayer they sit on. OnPayButton and OnBindButton
 * build WebPopupOptions and pass them to Make, which asks the IWebSession for the pop-up and puts
 * its widget in the layer. Page commands and the page ending lead back to OnClosePay or
 * OnClosePromo, which Drop it. The closed and hidden flags are kept here so that pop-ups made
 * later follow them too.
 */
#include "game/GamePopups.h"

#include "seam/SignInStore.h"

#include <gtkmm/widget.h>

#include "net/PortalEndpoints.h"
#include "platform/OpenUri.h"

namespace zelvane {
namespace {

constexpr int kPayWidth = 238;
constexpr int kPayHeight = 270;
constexpr int kPromoWidth = 479;
constexpr int kPromoHeight = 287;

}  // namespace

// A width of 1280 gives {880, 40, 1118, 310}.
SkinRect PayPopupPlace(int width) {
    const int x = width - 400, y = 40;
    return {x, y, x + kPayWidth, y + kPayHeight};
}

// A width of 1000 and a height of 600 give x 260 and y 156. A window narrower than 479 gives a
// negative x.
SkinRect PromotionPopupPlace(int width, int height) {
    const int x = (width - kPromoWidth) / 2, y = (height - kPromoHeight) / 2;
    return {x, y, x + kPromoWidth, y + kPromoHeight};
}

GamePopups::GamePopups(IGameHost& launcher, IWebSession& web) : m_launcher(launcher), m_web(web) {}

GamePopups::~GamePopups() {
    CloseAll();
}

std::unique_ptr<IWebPopup> GamePopups::Make(WebPopupOptions options, const SkinRect& place) {
    // After CloseAll nothing new is made, so a button handled during teardown leaves no pop-up
    // behind.
    if (m_closed) return nullptr;
    options.width = place.width();
    options.height = place.height();
    options.exit_prompt = [this] { m_launcher.ConfirmExit(); };
    // The pop-up tells only after it is made which widget has arrived.
    auto face = std::make_shared<Gtk::Widget*>(nullptr);
    options.on_shown = [this, face] {
        if (*face) m_layer.arrived(**face);
    };
    std::unique_ptr<IWebPopup> popup = m_web.MakePopup(options);
    if (!popup) return nullptr;
    *face = &popup->widget();
    // The layer holds the widget back until on_shown reports that it has arrived.
    m_layer.put(popup->widget(), place, PopupLayer::Wait::kUntilArrived);
    // A pop-up made while the window is hidden starts hidden too.
    if (popup && m_hidden) popup->SetHidden(true);
    return popup;
}

void GamePopups::SetHidden(bool hidden) {
    m_hidden = hidden;
    for (IWebPopup* popup : {m_pPayWnd.get(), m_pPromoWnd.get()}) {
        if (popup) popup->SetHidden(hidden);
    }
}

void GamePopups::Drop(std::unique_ptr<IWebPopup>& popup) {
    if (!popup) return;
    // The widget leaves the layer while the pop-up it is reached through is still alive.
    m_layer.remove(popup->widget());
    popup.reset();
}

void GamePopups::OnPayButton(int width) {
    // A second press while the pay page is open does nothing.
    if (m_pPayWnd) return;
    const std::string& address = m_launcher.signin()->m_strPayUrl;
    // With no pay address from sign-in, the landing page opens in the default browser and no
    // pop-up is made.
    if (address.empty()) {
        OpenInDefaultBrowser(PayLandingUrl(m_launcher.hosts()));
        return;
    }
    WebPopupOptions options;
    options.address = address;
    options.heard_origins = PayPageOrigins(address, m_launcher.hosts());
    options.new_window = PopupNewWindow::kDefaultBrowser;
    options.on_command = [this](const PageCommand& command) {
        if (command.kind == PageCommand::Kind::kClosedBox) OnClosePay();
    };
    options.on_ended = [this] { OnClosePay(); };
    m_pPayWnd = Make(std::move(options), PayPopupPlace(width));
}

void GamePopups::OnBindButton(int width, int height) {
    if (m_pPromoWnd) return;
    WebPopupOptions options;
    options.address = PromotionUrl(m_launcher.hosts());
    options.heard_origins = PromotionPageOrigins(m_launcher.hosts());
    options.new_window = PopupNewWindow::kNothing;
    options.on_command = [this](const PageCommand& command) {
        switch (command.kind) {
            case PageCommand::Kind::kAccountBindSuccess:
                // The bind button finishes its cycle and goes; the page stays
                // until it closes itself.
                m_launcher.AccountBound();
                break;
            case PageCommand::Kind::kCloseBindPage: OnClosePromo(); break;
            default: break;
        }
    };
    options.on_ended = [this] { OnClosePromo(); };
    m_pPromoWnd = Make(std::move(options), PromotionPopupPlace(width, height));
}

void GamePopups::PlacePay(int width) {
    // Only the pay page follows the width; the promotion page stays where it was made.
    if (m_pPayWnd) m_layer.move(m_pPayWnd->widget(), PayPopupPlace(width));
}

void GamePopups::OnClosePay() {
    Drop(m_pPayWnd);
}

void GamePopups::OnClosePromo() {
    Drop(m_pPromoWnd);
}

void GamePopups::CloseAll() {
    // Set first, so Make refuses while the pop-ups are being dropped.
    m_closed = true;
    Drop(m_pPayWnd);
    Drop(m_pPromoWnd);
}

}  // namespace zelvane
