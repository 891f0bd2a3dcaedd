#include <glib.h>
#include <gtest/gtest.h>

#include <string>

#include "browser/BridgeMessage.h"

namespace zelvane {
namespace {

// Counts what json-glib says on the error stream while it lives.
class JsonComplaints {
public:
    JsonComplaints() {
        m_handler = g_log_set_handler(
            "Json", static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
            [](const gchar*, GLogLevelFlags, const gchar*, gpointer count) {
                ++*static_cast<int*>(count);
            },
            &m_count);
    }
    ~JsonComplaints() { g_log_remove_handler("Json", m_handler); }
    int count() const { return m_count; }

private:
    guint m_handler = 0;
    int m_count = 0;
};

TEST(BridgeMessage, MembersOfTheWrongKindAreLeftOutQuietly) {
    struct Case {
        const char* payload;
        std::string origin, name;
        bool main_frame;
    };
    const Case cases[] = {
        {R"({"o":"http://p.test","m":"OpenGame","t":true,"a":["x"]})", "http://p.test", "OpenGame",
         true},
        // Found by fuzzing: an object where a flag belongs.
        {R"({"o":"http://p.test","m":"OpenGame","t":{},"a":[]})", "http://p.test", "OpenGame",
         false},
        {R"({"o":[],"m":{"x":1},"t":[true],"a":{}})", "", "", false},
        {R"({"o":1,"m":null,"t":"true"})", "", "", false},
        {R"({"t":1})", "", "", false},
    };
    for (const Case& c : cases) {
        JsonComplaints complaints;
        const BridgeCall call = DecodeBridgeCall(c.payload);
        EXPECT_EQ(call.origin, c.origin) << c.payload;
        EXPECT_EQ(call.name, c.name) << c.payload;
        EXPECT_EQ(call.main_frame, c.main_frame) << c.payload;
        EXPECT_EQ(complaints.count(), 0) << c.payload;
    }
}

// JSON lets a page write a lone surrogate, and json-glib hands it on as the
// three bytes of that surrogate: text that GTK and the accessibility bus must
// never see. Raw ill-formed bytes are no better.
TEST(BridgeMessage, EveryStringOfACallIsValidUtf8) {
    struct Case {
        const char* payload;
        std::string origin, name, arg;
    };
    const Case cases[] = {
        {R"({"o":"http://p.test","m":"WD_JAPI","a":["lone\uD800x|在线|s"]})", "http://p.test",
         "WD_JAPI", "lone\xEF\xBF\xBDx|在线|s"},
        {R"({"o":"http://p.test","m":"WD_JAPI","a":["a|1|bad\udc00name"]})", "http://p.test",
         "WD_JAPI", "a|1|bad\xEF\xBF\xBDname"},
        {"{\"o\":\"http://p\xC0\xAF.test\",\"m\":\"WD_\xFFJAPI\",\"a\":[\"\xED\xA0\x80\"]}",
         "http://p\xEF\xBF\xBD\xEF\xBF\xBD.test", "WD_\xEF\xBF\xBDJAPI",
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        // A pair is one character and stays; an escaped backslash before a
        // "u" is no escape of a surrogate.
        {R"({"o":"","m":"m","a":["\ud83d\ude00"]})", "", "m", "\xF0\x9F\x98\x80"},
        {R"({"o":"","m":"m","a":["\\uD800\uDBFF\uD800"]})", "", "m",
         "\\uD800\xEF\xBF\xBD\xEF\xBF\xBD"},
        {R"({"o":"","m":"m","a":["\uDE00\uD83D|\uD83D"]})", "", "m",
         "\xEF\xBF\xBD\xEF\xBF\xBD|\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        JsonComplaints complaints;
        const BridgeCall call = DecodeBridgeCall(c.payload);
        // json-glib itself may refuse raw ill-formed bytes; then there is no
        // call at all, which is as safe.
        if (call.name.empty()) continue;
        EXPECT_EQ(call.origin, c.origin) << c.payload;
        EXPECT_EQ(call.name, c.name) << c.payload;
        ASSERT_EQ(call.args.size(), 1u) << c.payload;
        EXPECT_EQ(call.args[0], c.arg) << c.payload;
        EXPECT_TRUE(g_utf8_validate(call.origin.c_str(), -1, nullptr));
    }
    // The lone surrogate case must decode, not be dropped.
    EXPECT_EQ(DecodeBridgeCall(cases[0].payload).args.size(), 1u);
}

TEST(BridgeMessage, APayloadOverTheCapIsNoCall) {
    const std::string head = R"({"o":"http://p.test","m":"WD_JAPI","a":["DialogBoxTopInfo",")";
    const std::string tail = R"(|在线|s"]})";
    std::string fits =
        head + std::string(kMaxBridgePayload - head.size() - tail.size(), 'a') + tail;
    ASSERT_EQ(fits.size(), kMaxBridgePayload);
    EXPECT_EQ(DecodeBridgeCall(fits.c_str()).name, "WD_JAPI");
    const std::string over = head + "a" + fits.substr(head.size());
    const BridgeCall call = DecodeBridgeCall(over.c_str());
    EXPECT_TRUE(call.name.empty());
    EXPECT_TRUE(call.args.empty());
}

}  // namespace
}  // namespace zelvane
