/*
 * Tests the object a page's script calls into: it takes a method name, its arguments and the
 * caller's origin, hands any command it recognizes to a handler as a kind and a parameter, and
 * returns an optional value and a script-error flag. A table of cases pins down how the arguments
 * are decoded, one test shows that origins the trust check rejects reach no command, and one
 * checks the lookup of method names.
 */
#include "browser/CJSDispatch.h"

#include <gtest/gtest.h>

namespace zelvane {
namespace {

// Writes down every command that reaches the window as "name:parameter".
struct Recorder {
    std::vector<std::string> calls;
    // The handler captures this, so the Recorder must outlive any CJSDispatch holding it; each
    // test declares the Recorder first, so it is destroyed after the bridge.
    PageCommandHandler handler() {
        return [this](const PageCommand& command) {
            calls.push_back(std::string(PageCommandName(command.kind)) + ":" + command.parameter);
        };
    }
};

using Args = std::vector<CJSDispatch::Arg>;
// The only origin the trust check in these tests accepts; every table case calls from it.
constexpr std::string_view kPortal = "http://portal.test";

struct BridgeCase {
    const char* name;
    const char* method;
    Args args;
    std::vector<std::string> calls;
    std::optional<std::string> value;
    // Only the rows with a method the bridge does not know set this.
    bool script_error = false;
};

class Bridge : public ::testing::TestWithParam<BridgeCase> {};

TEST_P(Bridge, DecodesAndDispatches) {
    const BridgeCase& c = GetParam();
    Recorder owner;
    // The check compares whole strings, so a longer origin that begins with the portal's is not
    // trusted.
    CJSDispatch bridge(owner.handler(), [](std::string_view origin) { return origin == kPortal; });
    CJSDispatch::Result r = bridge.Call(c.method, c.args, kPortal);
    EXPECT_EQ(owner.calls, c.calls);
    EXPECT_EQ(r.value, c.value);
    EXPECT_EQ(r.script_error, c.script_error);
}

// The value getApiVersion gives; commands that return nothing give kNone.
const std::optional<std::string> kOne = "1";
const std::optional<std::string> kNone;
// A default Arg stands for an argument that is no string; the table shows it reads as empty text.
const CJSDispatch::Arg kMissing;

// The method name matches in any case, but the command name inside an argument only in its own
// case, and it may sit inside other text. With one or two arguments the first names the command
// and the second is its parameter; with three the last names it and gets no parameter. closedBox
// and ShowBindBtn drop their parameter, and API_close is a command only as a method, where its
// arguments are ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, Bridge,
    ::testing::Values(
        BridgeCase{"version", "WD_JAPI", {"getApiVersion"}, {}, kOne},
        BridgeCase{"version_lower_case_method", "wd_japi", {"getApiVersion"}, {}, kOne},
        BridgeCase{"version_with_parameter", "WD_JAPI", {"getApiVersion", "x"}, {}, kOne},
        BridgeCase{"command_in_other_case", "WD_JAPI", {"getapiversion"}, {}, kNone},
        BridgeCase{"open_game",
                   "WD_JAPI",
                   {"OpenGame", "http://g/|1|星辉一区"},
                   {"OpenGame:http://g/|1|星辉一区"},
                   kNone},
        BridgeCase{"open_game_no_parameter", "WD_JAPI", {"OpenGame"}, {"OpenGame:"}, kNone},
        BridgeCase{
            "command_inside_other_text", "WD_JAPI", {"xxOpenGameyy", "p"}, {"OpenGame:p"}, kNone},
        BridgeCase{"three_arguments_last_is_command", "WD_JAPI", {"x", "OpenGame", "y"}, {}, kNone},
        BridgeCase{"three_arguments_command_last",
                   "WD_JAPI",
                   {"OpenGame", "p", "ShowBindBtn"},
                   {"ShowBindBtn:"},
                   kNone},
        BridgeCase{"two_names_earlier_in_table_wins",
                   "WD_JAPI",
                   {"openPayShowIM", "t"},
                   {"ShowIM:t"},
                   kNone},
        BridgeCase{"every_command",
                   "WD_JAPI",
                   {"AccountRegisterSuccess", "a"},
                   {"AccountRegisterSuccess:a"},
                   kNone},
        BridgeCase{
            "closed_box_ignores_parameter", "WD_JAPI", {"closedBox", "z"}, {"closedBox:"}, kNone},
        BridgeCase{"unknown_command", "WD_JAPI", {"Nothing", "p"}, {}, kNone},
        BridgeCase{"show_bind_btn_drops_parameter",
                   "WD_JAPI",
                   {"ShowBindBtn", "p"},
                   {"ShowBindBtn:"},
                   kNone},
        BridgeCase{"api_close_is_no_command", "WD_JAPI", {"API_close", "p"}, {}, kNone},
        BridgeCase{"no_arguments", "WD_JAPI", {}, {}, kNone},
        BridgeCase{"non_string_arguments_read_empty", "WD_JAPI", {kMissing, "OpenGame"}, {}, kNone},
        BridgeCase{"non_string_parameter", "WD_JAPI", {"OpenGame", kMissing}, {"OpenGame:"}, kNone},
        BridgeCase{"api_close_with_arguments", "API_close", {"a", "b"}, {"API_close:"}, kNone},
        BridgeCase{"api_close_any_case", "api_CLOSE", {}, {"API_close:"}, kNone},
        BridgeCase{"unknown_method", "WD_JAPI2", {"getApiVersion"}, {}, kNone, true},
        BridgeCase{"empty_method", "", {}, {}, kNone, true}),
    [](const auto& test) { return test.param.name; });

// Each untrusted origin still gets the version, but neither OpenGame nor API_close reaches the
// handler.
TEST(Bridge, OtherOriginsGetTheVersionAndNothingElse) {
    Recorder owner;
    CJSDispatch bridge(owner.handler(), [](std::string_view origin) { return origin == kPortal; });
    for (std::string_view origin : {"http://evil.test", "null", "", "http://portal.test.evil"}) {
        EXPECT_EQ(bridge.Call("WD_JAPI", {"getApiVersion"}, origin).value, kOne);
        bridge.Call("WD_JAPI", {"OpenGame", "http://evil/|1|x"}, origin);
        bridge.Call("API_close", {}, origin);
    }
    EXPECT_TRUE(owner.calls.empty());
}

// The lookup needs the whole name in any case: a prefix or a general object member is no name.
TEST(Bridge, NameLookupIgnoresCase) {
    EXPECT_EQ(CJSDispatch::GetIDsOfNames("WD_JAPI"), DISPID_WD_JAPI);
    EXPECT_EQ(CJSDispatch::GetIDsOfNames("Wd_JaPi"), DISPID_WD_JAPI);
    EXPECT_EQ(CJSDispatch::GetIDsOfNames("API_CLOSE"), DISPID_API_CLOSE);
    EXPECT_EQ(CJSDispatch::GetIDsOfNames("WD_JAP"), std::nullopt);
    EXPECT_EQ(CJSDispatch::GetIDsOfNames("toString"), std::nullopt);
}

}  // namespace
}  // namespace zelvane
