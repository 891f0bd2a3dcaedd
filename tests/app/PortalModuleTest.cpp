#include "app/PortalModule.h"

#include <gtest/gtest.h>

#include "common/TempDir.h"

namespace zelvane::testing {
namespace {

TEST(PortalModule, WithoutTheWebModuleAGameWindowGetsASessionWithoutAnEngine) {
    // A folder the module was never put in: the game window still opens and
    // plays, and every answer comes at once, so nothing waits on an engine.
    TempDir folder;
    PortalModule module(folder.path() + "/");
    IWebSession& web = module.session();

    bool read = false;
    web.ReadCookies("http://portal.test/", [&](std::vector<HttpCookie> cookies) {
        read = true;
        EXPECT_TRUE(cookies.empty());
    });
    EXPECT_TRUE(read);
    bool cleared = false;
    web.ClearDataExceptCookies([&] { cleared = true; });
    EXPECT_TRUE(cleared);
    WebPopupOptions pay;
    pay.address = "http://pay.test/";
    EXPECT_EQ(web.MakePopup(pay), nullptr);
    ServiceChatOptions chat;
    chat.link = "http://cs.test/";
    EXPECT_EQ(web.MakeServiceChat(std::move(chat)), nullptr);
}

}  // namespace
}  // namespace zelvane::testing
