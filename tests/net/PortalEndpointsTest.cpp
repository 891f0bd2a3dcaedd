#include "net/PortalEndpoints.h"

#include <gtest/gtest.h>

#include "TempDir.h"

namespace zelvane {
namespace {

TEST(PortalEndpoints, AddressesWithEncodedValues) {
    PortalHosts hosts{"portal.test:8080", "pay.test", "cs.test"};
    EXPECT_EQ(SignInUrl(hosts, "123", "7"), "http://portal.test:8080/game/s/qzta/?uid=123&suid=7");
    EXPECT_EQ(SignInUrl(hosts, "", ""), "http://portal.test:8080/game/s/qzta/?uid=&suid=");
    EXPECT_EQ(SignInUrl(hosts, "a&b=c", "玩 家"),
              "http://portal.test:8080/game/s/qzta/?uid=a%26b%3Dc&suid=%E7%8E%A9%20%E5%AE%B6");
    EXPECT_EQ(PromotionUrl(hosts), "http://portal.test:8080/game/s/jihuo/?game=kbno");
    EXPECT_EQ(PayLandingUrl(hosts), "http://pay.test/?g=qzta");
    EXPECT_EQ(HeartbeatUrl(hosts.portal, "u 1", "g&2", "f=3"),
              "http://portal.test:8080/?m=game&c=heartbeat&userid=u%201&g_id=g%262&f_id=f%3D3"
              "&type=cs");
}

TEST(PortalEndpoints, HostsFromStaticIniOnlyWhenTheyArePlainHosts) {
    testing::TempDir dir;
    testing::WriteFile(dir.File("static.ini"),
                       "[qzta]\nstart=1\n[hosts]\nportal=portal.example:81\n"
                       "pay=evil.test/path\nservice=user@cs.test\n");
    PortalHosts hosts = ReadPortalHosts(dir.File("static.ini"));
    EXPECT_EQ(hosts.portal, "portal.example:81");
    EXPECT_EQ(hosts.pay, PortalHosts{}.pay);
    EXPECT_EQ(hosts.service, PortalHosts{}.service);
    EXPECT_EQ(ReadPortalHosts(dir.File("missing.ini")).portal, PortalHosts{}.portal);

    struct {
        const char* value;
        bool ok;
    } cases[] = {{"a.b", true},        {"127.0.0.1:18470", true}, {"[::1]:80", true},
                 {"h:", false},        {"h:99999", false},        {"h/x", false},
                 {"h?x", false},       {"", false},              {"a b", false},
                 {"-h", false},        {"h:80:80", false},        {"[::1", false}};
    for (const auto& c : cases) EXPECT_EQ(IsHostSetting(c.value), c.ok) << c.value;
}

TEST(PortalEndpoints, Origins) {
    struct {
        const char* url;
        const char* origin;
    } cases[] = {
        {"http://Portal.Test/game/s/qzta/?uid=1", "http://portal.test"},
        {"http://portal.test:80/x", "http://portal.test"},
        {"https://portal.test:443", "https://portal.test"},
        {"http://127.0.0.1:18470/pay/", "http://127.0.0.1:18470"},
        {"http://user:pw@portal.test/", "http://portal.test"},
        {"http://portal.test.evil/", "http://portal.test.evil"},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"about:blank", ""},
        {"http://", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(OriginOf(c.url), c.origin) << c.url;
    EXPECT_EQ(HttpOrigin("127.0.0.1:18470"), "http://127.0.0.1:18470");
}

}  // namespace
}  // namespace zelvane
