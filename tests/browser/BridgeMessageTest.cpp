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

}  // namespace
}  // namespace zelvane
