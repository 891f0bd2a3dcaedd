/*
 * Builds the host's Chinese error page for a game address. Both crash faults offer a retry of the
 * address as given. An unreachable server is named only by its host and port. A refused address is
 * shown in full, cut to kShownAddressChars with an ellipsis.
 */
#include "GamePage.h"

#include "base/Text.h"
#include "base/WebAddress.h"

namespace zelvane {
namespace {

// A refused address can be as long as the data it carries; the page shows
// its start.
constexpr size_t kShownAddressChars = 80;

}  // namespace

std::string ServerOf(std::string_view address) {
    // A user name or password in the address is nobody's business on screen.
    const auto web = ParseWebAddress(address);
    // An address that does not parse gives an empty string, so the page then shows no server line.
    return web ? web->Authority() : std::string();
}

std::string GameErrorPage(GamePageFault fault, std::string_view address) {
    // Both crash faults share the title, hint and retry button; only the message tells whether
    // reloading goes on by itself.
    if (fault == GamePageFault::kCrashed || fault == GamePageFault::kCrashedTooOften) {
        ErrorPageText text{.title = "游戏页面已停止运行"};
        if (fault == GamePageFault::kCrashed) {
            text.message = "游戏页面意外停止运行，马上为您重新加载。";
        } else {
            text.message = "游戏页面短时间内多次停止运行，已暂停自动重新加载。";
        }
        text.hint = "按 F9 或点击“重试”重新加载游戏。";
        text.button = "重试";
        text.retry_address = std::string(address);
        return ErrorPageHtml(text);
    }
    const bool unreachable = fault == GamePageFault::kUnreachable;
    const std::string detail = unreachable ? ServerOf(address) : std::string(address);
    std::string shown = CutUtf8(detail, kShownAddressChars);
    // A detail shortened by the cut gets an ellipsis, so the reader knows the address goes on.
    if (shown.size() < detail.size()) shown += "…";
    ErrorPageText text;
    if (unreachable) {
        text.title = "无法连接游戏服务器";
        text.message = "游戏服务器暂时无法访问，请检查网络连接后重试。";
        if (!shown.empty()) text.detail = "服务器：" + shown;
        // A retry link appears only for a web address, since the host would refuse to load any
        // other.
        if (IsWebAddress(address)) {
            text.hint = "按 F9 可重新加载游戏。";
            text.button = "重试";
            text.retry_address = std::string(address);
        }
    } else {
        text.title = "无法打开游戏";
        text.message = "游戏地址不是网页地址（http 或 https），游戏窗口不会打开它。";
        if (!shown.empty()) text.detail = "地址：" + shown;
    }
    return ErrorPageHtml(text);
}

}  // namespace zelvane
