/*
 * Builds the screen-reader items for the title-bar buttons: a name, a rect read when asked, and a
 * click that runs the same GameAction a mouse click does through TitleBarAccess::run.
 */
#include "titlebar/TitleBarAccessible.h"

#include <memory>
#include <string>

namespace zelvane {

std::vector<SkinAccessibleItem> TitleBarAccessibleItems(TitleBarAccess access) {
    // Moved into one shared object that every closure holds, so the callbacks live as long as any
    // item does.
    auto a = std::make_shared<TitleBarAccess>(std::move(access));
    auto act = [a](GameAction action) { return [a, action] { a->run(action); }; };
    // The rect is read when the reader asks, so a bar laid out anew is reported where it is now.
    auto at = [a](SkinRect TitleBarLayout::*rect) {
        return [a, rect] { return a->layout().*rect; };
    };
    // The bind and service items report an empty rect while their buttons are not there; the max
    // item's name follows the window's maximised state at each query.
    return {
        {SkinName("充值"), at(&TitleBarLayout::pay), act(GameAction::kPay)},
        {SkinName("选服"), at(&TitleBarLayout::server), act(GameAction::kConfirmExit)},
        {SkinName("清除缓存"), at(&TitleBarLayout::clean), act(GameAction::kCleanCache)},
        {SkinName("老板键"), at(&TitleBarLayout::boss), act(GameAction::kBossKey)},
        {SkinName("绑定账号领礼包"),
         [a] { return a->bind_offered() ? a->layout().bind : SkinRect{}; }, act(GameAction::kBind)},
        {SkinName("客服"), [a] { return a->service_present() ? a->layout().service : SkinRect{}; },
         act(GameAction::kService)},
        {SkinName("最小化"), at(&TitleBarLayout::min), act(GameAction::kMinimize)},
        {[a] { return std::string(a->maximized() ? "还原" : "最大化"); }, at(&TitleBarLayout::max),
         act(GameAction::kToggleMaximize)},
        {SkinName("关闭"), at(&TitleBarLayout::close), act(GameAction::kConfirmExit)},
    };
}

}  // namespace zelvane
