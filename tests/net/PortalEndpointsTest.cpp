#include "net/PortalEndpoints.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "common/TempDir.h"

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

    // A host in https is reached over https.
    hosts = {"https://portal.test", "https://pay.test:8443", "cs.test"};
    EXPECT_EQ(SignInUrl(hosts, "1", "2"), "https://portal.test/game/s/qzta/?uid=1&suid=2");
    EXPECT_EQ(PromotionUrl(hosts), "https://portal.test/game/s/jihuo/?game=kbno");
    EXPECT_EQ(PayLandingUrl(hosts), "https://pay.test:8443/?g=qzta");
    EXPECT_EQ(HeartbeatUrl(hosts.portal, "1", "2", "3"),
              "https://portal.test/?m=game&c=heartbeat&userid=1&g_id=2&f_id=3&type=cs");

    // No host, no address.
    hosts = {};
    EXPECT_EQ(SignInUrl(hosts, "1", "2"), "");
    EXPECT_EQ(PromotionUrl(hosts), "");
    EXPECT_EQ(PayLandingUrl(hosts), "");
    EXPECT_EQ(HeartbeatUrl(hosts.portal, "1", "2", "3"), "");
}

TEST(PortalEndpoints, HostsFromStaticIniOnlyWhenTheyArePlainHosts) {
    testing::TempDir dir;
    testing::WriteFile(dir.File("static.ini"),
                       "[qzta]\nstart=1\n[hosts]\nportal=portal.example:81\n"
                       "pay=evil.test/path\nservice=user@cs.test\n");
    PortalHosts hosts = ReadPortalHosts(dir.File("static.ini"));
    EXPECT_EQ(hosts.portal, "portal.example:81");
    EXPECT_EQ(hosts.pay, "");
    EXPECT_EQ(hosts.service, "");

    // A value the page would report differently names no host at all.
    testing::WriteFile(dir.File("static.ini"),
                       "[hosts]\nportal=Portal.Example\npay=pay.example:080\nservice=127.1\n");
    hosts = ReadPortalHosts(dir.File("static.ini"));
    EXPECT_EQ(hosts.portal, "");
    EXPECT_EQ(hosts.pay, "");
    EXPECT_EQ(hosts.service, "");
}

// There are no built-in hosts: a release names its portal, and the local
// portal of `make run` and the tests is named the same way. Without one,
// nothing on the loopback port is taken for the portal.
TEST(PortalEndpoints, WithoutHostsThereIsNoPortal) {
    testing::TempDir dir;
    for (const char* ini : {"<none>", "", "[qzta]\nstart=1\n", "[hosts]\n"}) {
        SCOPED_TRACE(ini);
        ::unlink(dir.File("static.ini").c_str());
        if (std::string_view(ini) != "<none>") testing::WriteFile(dir.File("static.ini"), ini);
        const PortalHosts hosts = ReadPortalHosts(dir.File("static.ini"));
        EXPECT_EQ(hosts.portal, "");
        EXPECT_EQ(hosts.pay, "");
        EXPECT_EQ(hosts.service, "");
        EXPECT_EQ(HostOrigin(hosts.portal), "");
    }
}

TEST(PortalEndpoints, HostSettingsInHttps) {
    struct {
        const char* value;
        bool ok;
    } cases[] = {
        {"https://portal.test", true},
        {"https://portal.test:8443", true},
        {"https://127.0.0.1:18470", true},
        {"https://[::1]:8443", true},
        // Its own port is left out, as the page's origin leaves it out.
        {"https://portal.test:443", false},
        {"https://portal.test:80", true},
        {"https://Portal.Test", false},
        {"https://portal.test/", false},
        {"https://", false},
        {"HTTPS://portal.test", false},
        // Plain names mean http; no other scheme is written out.
        {"http://portal.test", false},
        {"ftp://portal.test", false},
        {"portal.test:443", true},
    };
    testing::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(IsHostSettingValue(c.value), c.ok);
        testing::WriteFile(dir.File("static.ini"),
                           std::string("[hosts]\nportal=") + c.value + "\n");
        EXPECT_EQ(ReadPortalHosts(dir.File("static.ini")).portal, c.ok ? c.value : "");
        // What is accepted is exactly the origin the page will report.
        if (c.ok) {
            EXPECT_EQ(OriginOf(HostOrigin(c.value) + "/"), HostOrigin(c.value));
        }
    }
    EXPECT_EQ(HostOrigin("https://portal.test"), "https://portal.test");
}

// A pop-up's page is heard from its host in http and in https, so a page
// that moves to https, or ends on the pay host after a provider's pages, can
// still close its pop-up. A port belongs to the scheme it was given with: on
// the other scheme the page is on that scheme's own port. No other origin is
// heard.
TEST(PortalEndpoints, PopupPagesAreHeardFromTheirHostInHttpAndHttps) {
    using Origins = std::vector<std::string>;
    struct {
        const char* setting;
        Origins origins;
    } cases[] = {
        {"pay.test", {"http://pay.test", "https://pay.test"}},
        {"pay.test:8080", {"http://pay.test:8080", "https://pay.test"}},
        {"https://pay.test", {"http://pay.test", "https://pay.test"}},
        {"https://pay.test:8443", {"http://pay.test", "https://pay.test:8443"}},
        {"pay.test:443", {"http://pay.test:443", "https://pay.test"}},
        {"https://pay.test:80", {"http://pay.test", "https://pay.test:80"}},
        {"127.0.0.1:18470", {"http://127.0.0.1:18470", "https://127.0.0.1"}},
        {"https://[::1]:8443", {"http://[::1]", "https://[::1]:8443"}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(HostOrigins(c.setting), c.origins) << c.setting;

    // The pay address follows the same rule as the pay host.
    const PortalHosts hosts{"portal.test", "https://pay.test", "cs.test"};
    EXPECT_EQ(
        PayPageOrigins("http://Shop.Test/pay/?uid=7", hosts),
        (Origins{"http://shop.test", "https://shop.test", "http://pay.test", "https://pay.test"}));
    EXPECT_EQ(PayPageOrigins("https://pay.test/pay/", hosts),
              (Origins{"http://pay.test", "https://pay.test"}));
    EXPECT_EQ(PayPageOrigins("http://127.0.0.1:9000/pay/", {}),
              (Origins{"http://127.0.0.1:9000", "https://127.0.0.1"}));
    EXPECT_EQ(PayPageOrigins("https://shop.test:8443/pay/", {"", "pay.test:8080", ""}),
              (Origins{"http://shop.test", "https://shop.test:8443", "http://pay.test:8080",
                       "https://pay.test"}));
    EXPECT_EQ(PayPageOrigins("javascript:alert(1)", {}), Origins{});
    EXPECT_EQ(PromotionPageOrigins(hosts), (Origins{"http://portal.test", "https://portal.test"}));
    EXPECT_EQ(PromotionPageOrigins({}), Origins{});
}

// Whatever reads a host setting forms its addresses on the setting's own
// scheme, never by putting "http://" before it.
TEST(PortalEndpoints, AddressesOnAHostAreOnItsOwnScheme) {
    EXPECT_EQ(HostAddress("https://cs.test", "/service/chat?uid=1"),
              "https://cs.test/service/chat?uid=1");
    EXPECT_EQ(HostAddress("https://cs.test:8443", "/x"), "https://cs.test:8443/x");
    EXPECT_EQ(HostAddress("cs.test:81", "/x"), "http://cs.test:81/x");
    EXPECT_EQ(HostAddress("", "/x"), "");
}

// Pages are trusted by comparing their location.origin with the setting, so a
// setting is taken only in the exact form a browser reports: anything else
// would be accepted and then never match, silently ignoring every command.
TEST(PortalEndpoints, HostSettingsOnlyInTheFormAPageReportsAsItsOrigin) {
    struct {
        const char* value;
        bool ok;
    } cases[] = {
        // Host names: lower case, no empty label, no trailing dot.
        {"a.b", true},
        {"localhost", true},
        {"portal-1.example", true},
        {"xn--fsqu00a.xn--0zwm56d", true},
        {"example.1a", true},
        {"Portal.Example", false},
        {"LOCALHOST", false},
        {"portal.example.", false},
        {".portal.example", false},
        {"a..b", false},
        {"例子.测试", false},
        {"%41.example", false},
        {"-h", false},
        {"a b", false},
        {"", false},
        // Ports: no leading zeros, never the http default.
        {"127.0.0.1:18470", true},
        {"h:81", true},
        {"h:65535", true},
        {"h:0", true},
        {"h:80", false},
        {"h:080", false},
        {"h:08080", false},
        {"h:", false},
        {"h:99999", false},
        {"h:+81", false},
        {"h:80:80", false},
        // IPv4 only as four plain decimal parts; everything that ends in a
        // number is read as an address by the browser.
        {"10.0.0.255", true},
        {"0.0.0.0", true},
        {"127.1", false},
        {"127.0.1", false},
        {"2130706433", false},
        {"0x7f.0.0.1", false},
        {"127.000.0.1", false},
        {"127.0.0.01", false},
        {"256.0.0.1", false},
        {"1.2.3.4.5", false},
        {"example.123", false},
        {"example.0x1", false},
        // IPv6 as the browser writes it: lower case, shortest form, the
        // longest run of two or more zero groups compressed.
        {"[::1]", true},
        {"[::1]:8080", true},
        {"[2001:db8::1:0:0:1]", true},
        {"[1:0:0:2::3]", true},
        {"[0:1:2:3:4:5:6:7]", true},
        {"[::ffff:7f00:1]", true},
        {"[::1]:80", false},
        {"[0:0:0:0:0:0:0:1]", false},
        {"[2001:DB8::1]", false},
        {"[2001:db8:0:0:1:0:0:1]", false},
        {"[1:0:0:2:0:0:0:3]", false},
        {"[::1:2:3:4:5:6:7]", false},
        {"[::ffff:127.0.0.1]", false},
        {"[fe80::1%25eth0]", false},
        {"[::1", false},
        {"[::1]x", false},
        {"[]", false},
        // Never a path, a query, credentials or a second host.
        {"h/x", false},
        {"h?x", false},
        {"h#x", false},
        {"user@h", false},
        {"h\\x", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsHostSetting(c.value), c.ok) << c.value;
        // What is accepted is exactly the origin the page will report.
        if (c.ok) {
            EXPECT_EQ(HostOrigin(c.value), std::string("http://") + c.value);
        }
    }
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
        {"http:///x", ""},
        {"HTTP://[::1]:8080/x", "http://[::1]:8080"},
        {"https://[2001:DB8::1]/", "https://[2001:db8::1]"},
        // Browsers load addresses with odd characters in the query.
        {"http://game.test/play?a=b c|d", "http://game.test"},
    };
    for (const auto& c : cases) EXPECT_EQ(OriginOf(c.url), c.origin) << c.url;
    EXPECT_EQ(HostOrigin("127.0.0.1:18470"), "http://127.0.0.1:18470");
}

}  // namespace
}  // namespace zelvane
