#pragma once

#include <string>

namespace zelvane {

// The page commands a web-hosting window can answer. Every method does nothing
// by default; a window overrides the commands its pages may send it.
class IJSDispatch {
public:
    virtual ~IJSDispatch() = default;

    virtual void OnShowBindBtn() {}
    virtual void Reserved1() {}
    virtual void Reserved2() {}
    virtual void Reserved3(std::string, std::string, std::string) {}
    virtual void Reserved4(std::string, std::string) {}
    virtual void OnOpenGame(std::string) {}
    virtual void OnAccountRegisterSuccess(std::string) {}
    virtual void OnCloseBindPage(std::string) {}
    virtual void OnAccountBindSuccess(std::string) {}
    virtual void Reserved9(std::string) {}
    virtual void OnShowIM(std::string) {}
    virtual void OnApiClose() {}
    virtual void OnDialogBoxTopInfo(std::string) {}
    virtual void OnOpenPay(std::string) {}
    virtual void OnClosedBox() {}
};

}  // namespace zelvane
