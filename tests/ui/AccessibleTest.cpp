/*
 * Checks this program's accessibility tree as a screen reader sees it, by running an external
 * probe process while the test's main loop answers it. Probe runs that process, Tree parses its
 * tab-separated output into Node records, and Find, Button and ChildrenOf pick objects out of that
 * list. The tests compare each button's box with where the window's layout draws it, press buttons
 * through their accessible action, and check that the expected effect follows. The last test feeds
 * a chat page malformed text to check that the program keeps running.
 */
#include "common/TestServers.h"  // before any X11 header, whose macros clash with it

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <gtkmm/window.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "GameTestKit.h"
#include "LauncherDoubles.h"
#include "LauncherPeer.h"
#include "UiTest.h"
#include "WebTest.h"
#include "app/CMainWnd.h"
#include "browser/CServiceChat.h"
#include "browser/ServiceChatStrip.h"
#include "common/TempDir.h"
#include "game/CVavorGame.h"

// X11 last: its macros clash with the toolkit's and the test framework's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>

namespace zelvane {

namespace testing {
// This file's copy of the shared-pointer release, linked ahead of the
// engine's (see PopupTest.cpp).
void ReleaseASharedPointer() {
    std::shared_ptr<int> shared = std::make_shared<int>(0);
}
}  // namespace testing

namespace {

using namespace zelvane::testing;

// One object of this program's accessibility tree as a screen reader reads it.
struct Node {
    // Nesting level in the probe's output, which ChildrenOf uses to find direct children.
    int depth = 0;
    std::string role, name;
    ScreenRect box;
    std::string actions;
    bool showing = false;
};

// Lets ::testing::PrintToString show a whole tree in a failure message, one node per element.
std::ostream& operator<<(std::ostream& out, const Node& n) {
    return out << n.depth << ' ' << n.role << " \"" << n.name << "\" " << n.box << ' ' << n.actions
               << (n.showing ? " showing" : "");
}

// Runs the reader with `args` while this program's main loop answers it.
// Its output, or nothing when it failed.
std::optional<std::string> Probe(std::vector<std::string> args) {
    args.insert(args.begin(), {ZELVANE_ATSPI_PROBE, std::to_string(getpid())});
    // The insert gives {probe, pid, command, ...}, and the swap puts the command before the pid:
    // {probe, "tree", pid}.
    std::swap(args[1], args[2]);
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    GError* error = nullptr;
    // Only stdout is piped. stderr goes to the test's own stderr.
    GSubprocess* probe = g_subprocess_newv(argv.data(), G_SUBPROCESS_FLAGS_STDOUT_PIPE, &error);
    if (!probe) {
        ADD_FAILURE() << error->message;
        g_error_free(error);
        return std::nullopt;
    }
    struct Result {
        bool done = false;
        bool ok = false;
        std::string out;
    } result;
    g_subprocess_communicate_utf8_async(
        probe, nullptr, nullptr,
        [](GObject* source, GAsyncResult* res, gpointer data) {
            auto* r = static_cast<Result*>(data);
            char* out = nullptr;
            GSubprocess* p = G_SUBPROCESS(source);
            if (g_subprocess_communicate_utf8_finish(p, res, &out, nullptr, nullptr)) {
                // Succeeds only on a normal exit with status 0. A crash or nonzero exit gives no
                // output.
                r->ok = g_subprocess_get_if_exited(p) && g_subprocess_get_exit_status(p) == 0;
                r->out = out ? out : "";
            }
            g_free(out);
            r->done = true;
        },
        &result);
    const bool finished = PumpUntil([&] { return result.done; }, 60000);
    // After 60000 ms the probe is killed. The second pump still waits for the callback, which
    // writes into `result` on this stack frame, before the function returns.
    if (!finished) g_subprocess_force_exit(probe);
    PumpUntil([&] { return result.done; });
    g_object_unref(probe);
    if (!finished || !result.ok) return std::nullopt;
    return result.out;
}

std::vector<Node> Tree() {
    std::vector<Node> nodes;
    // A failed probe yields an empty string and so an empty tree.
    std::istringstream in(Probe({"tree"}).value_or(""));
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string s; std::getline(fields, s, '\t');) f.push_back(s);
        // A line needs depth, role, name, box, actions and showing, in that order, and any shorter
        // line is skipped. E.g. "2\tpush button\tname\t10,20,30,40\tclick\tshowing" gives depth 2
        // and box 10,20 30x40.
        if (f.size() < 6) continue;
        Node n;
        n.depth = std::stoi(f[0]);
        n.role = f[1];
        n.name = f[2];
        std::sscanf(f[3].c_str(), "%d,%d,%d,%d", &n.box.x, &n.box.y, &n.box.width, &n.box.height);
        n.actions = f[4];
        n.showing = f[5] == "showing";
        nodes.push_back(n);
    }
    return nodes;
}

std::optional<Node> Find(const std::vector<Node>& nodes, const std::string& role,
                         const std::string& name) {
    for (const Node& n : nodes) {
        // Returns the first match in tree order.
        if (n.role == role && n.name == name) return n;
    }
    return std::nullopt;
}

std::optional<Node> Button(const std::vector<Node>& nodes, const std::string& name) {
    return Find(nodes, "push button", name);
}

// The children of the object named `name`, one level down.
std::vector<Node> ChildrenOf(const std::vector<Node>& nodes, const std::string& role,
                             const std::string& name) {
    std::vector<Node> out;
    // Only the first object with this role and name is used. E.g. with it at depth 1 followed by
    // depths 2, 3, 2, 1, the two depth-2 nodes are returned and the walk stops at the next depth-1
    // node.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i].role != role || nodes[i].name != name) continue;
        for (std::size_t j = i + 1; j < nodes.size() && nodes[j].depth > nodes[i].depth; ++j) {
            if (nodes[j].depth == nodes[i].depth + 1) out.push_back(nodes[j]);
        }
        break;
    }
    return out;
}

bool Press(const std::string& name) {
    // True when the probe exits 0 after running the named button's "click" action.
    return Probe({"do", "push button", name, "click"}).has_value();
}

ScreenRect OnScreen(Gtk::Window& window, const SkinRect& r) {
    int x = 0, y = 0;
    WindowOrigin(window, x, y);
    // Adds the window's origin to the skin rectangle, e.g. origin (100, 50) and left 1082, top 205
    // give x 1182, y 255.
    return {x + r.left, y + r.top, r.width(), r.height()};
}

class Accessible : public ::testing::Test {
protected:
    void TearDown() override {
        // The launcher goes first, and the game hosts it started from the program folder are then
        // expected to exit within 30000 ms.
        launcher.reset();
        if (!folder.empty()) {
            EXPECT_TRUE(PumpUntil([&] { return HostsRunningFrom(folder) == 0; }, 30000));
        }
    }

    CMainWnd& Launch(const std::string& module_dir = {}) {
        CMainWnd::Options options;
        // Uses the temporary directory unless a program folder is given. A trailing slash is
        // always appended.
        options.module_dir = (module_dir.empty() ? dir.path() : module_dir) + "/";
        options.peers = FakePeers(log);
        // Peers are fakes, except that game windows are real, with no web engine.
        options.peers.make_game = RealGameWindows(NoWeb());
        launcher = std::make_unique<CMainWnd>(std::move(options));
        launcher->show();
        // Returns only once the launcher has its portal.
        PumpUntil([&] { return LauncherPeer::portal(*launcher) != nullptr; });
        return *launcher;
    }

    // A game window with the real host, its bind button offered.
    CVavorGame& OpenGame() {
        server.server().Get("/play/", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html><body style='margin:0;background:#123456'></body></html>",
                            "text/html");
        });
        server.Start();
        // Makes a program folder with the real host binary, which TearDown later waits on.
        folder = MakeProgramFolder(dir.path(), ZELVANE_TROBELIX, "[qzta]\nstart=1\n");
        Launch(folder);
        launcher->SetGameMaximized(false);
        // Leaves the account unbound, which is what makes the game offer its bind button.
        launcher->AccountNotBound();
        launcher->OpenGame({.address = server.Url("/play/"), .server_name = "星辉一区"});
        auto* game = static_cast<CVavorGame*>(LauncherPeer::game(*launcher));
        // Waits until the game's window has an X rectangle, so OnScreen has an origin to work
        // from.
        EXPECT_TRUE(PumpUntil([&] { return XRect(*game).has_value(); }));
        return *game;
    }

    TempDir dir;
    std::string folder;
    HttpTestServer server;
    PeerLog log;
    std::unique_ptr<CMainWnd> launcher;
};

TEST_F(Accessible, LauncherIsNamedAndItsButtonsLieOverTheFaceAndAct) {
    CMainWnd& w = Launch();
    ASSERT_TRUE(PumpUntil([&] { return w.get_mapped(); }));
    const std::vector<Node> tree = Tree();
    ASSERT_TRUE(Find(tree, "frame", "Vantoro Velmira")) << ::testing::PrintToString(tree);
    const std::vector<Node> children = ChildrenOf(tree, "frame", "Vantoro Velmira");
    const struct {
        const char* name;
        SkinRect drawn;
    } buttons[] = {{"最小化", {1082, 205, 1108, 220}}, {"关闭", {1122, 204, 1142, 224}}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.name);
        auto node = Button(children, b.name);
        ASSERT_TRUE(node) << ::testing::PrintToString(tree);
        EXPECT_EQ(node->box, OnScreen(w, b.drawn));
        EXPECT_EQ(node->actions, "click");
        EXPECT_TRUE(node->showing);
    }

    IconifyRequests requests;
    ASSERT_TRUE(Press("最小化"));
    // The minimise action has to produce exactly one iconify request for the launcher window.
    EXPECT_TRUE(PumpUntil([&] { return requests.count(w) == 1; }));
}

TEST_F(Accessible, GameTitleBarButtonsFollowTheWindowAndAct) {
    CVavorGame& game = OpenGame();
    ASSERT_TRUE(PumpUntil([&] { return game.get_mapped(); }));
    const std::string title = "VantoroVelmira--星辉一区";
    // The bind button is there once its animation draws it.
    std::vector<Node> tree;
    // The tree is read again on each turn, for up to 30000 ms, until the bind button appears among
    // the frame's children.
    ASSERT_TRUE(PumpUntil(
        [&] {
            tree = Tree();
            return Button(ChildrenOf(tree, "frame", title), "绑定账号领礼包").has_value();
        },
        30000))
        << ::testing::PrintToString(tree);
    const std::vector<Node> children = ChildrenOf(tree, "frame", title);
    const TitleBarLayout& l = game.layout();
    const struct {
        const char* name;
        SkinRect drawn;
    } buttons[] = {{"充值", l.pay},    {"选服", l.server},        {"清除缓存", l.clean},
                   {"老板键", l.boss}, {"最小化", l.min},         {"最大化", l.max},
                   {"关闭", l.close},  {"绑定账号领礼包", l.bind}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.name);
        auto node = Button(children, b.name);
        ASSERT_TRUE(node) << ::testing::PrintToString(children);
        EXPECT_FALSE(b.drawn.empty());
        EXPECT_EQ(node->box, OnScreen(game, b.drawn));
        EXPECT_EQ(node->actions, "click");
        EXPECT_TRUE(node->showing);
    }
    // No customer service yet: no service button.
    EXPECT_FALSE(Button(children, "客服"));
    // The restore button must not be there before the window is maximised.
    EXPECT_FALSE(Button(children, "还原"));

    // Pressed through its action, the maximise button maximises and is then
    // the restore button, over where it is drawn now.
    ASSERT_TRUE(Press("最大化"));
    ASSERT_TRUE(PumpUntil([&] { return game.IsMaximized(); }));
    EXPECT_TRUE(PumpUntil([&] {
        tree = Tree();
        auto restore = Button(tree, "还原");
        // Restore has to sit where the layout now draws the maximise slot, and the maximise button
        // has to be gone.
        return restore && restore->box == OnScreen(game, game.layout().max) &&
               !Button(tree, "最大化");
    })) << ::testing::PrintToString(tree);
    ASSERT_TRUE(Press("还原"));
    EXPECT_TRUE(PumpUntil([&] { return !game.IsMaximized(); }));
}

TEST_F(Accessible, ServiceButtonIsThereWhileTheServiceIsActiveAndActsAsAClick) {
    CVavorGame& game = OpenGame();
    ASSERT_TRUE(PumpUntil([&] { return game.get_mapped(); }));
    EXPECT_FALSE(Button(Tree(), "客服"));
    MessageBoxScript boxes(MbResult::kOk);
    // Hands the launcher customer-service data, after which the game is expected to report the
    // service as present.
    launcher->PassImText("d0|d1|d2|d3|d4|d5|d6|");
    ASSERT_TRUE(PumpUntil([&] { return game.service().DataPresent(); }));
    std::vector<Node> tree;
    EXPECT_TRUE(PumpUntil([&] {
        tree = Tree();
        auto service = Button(tree, "客服");
        return service && service->box == OnScreen(game, game.layout().service);
    })) << ::testing::PrintToString(tree);
    // With no plug-in beside the program, the click says so, as the mouse's does.
    ASSERT_TRUE(Press("客服"));
    ASSERT_TRUE(PumpUntil([&] { return boxes.asked().size() == 1; }));
    // The message box is answered by the script with OK, so the press returns and its one box can
    // be checked.
    EXPECT_EQ(boxes.asked()[0].text, "DLL函数寻找失败！");
}

TEST_F(Accessible, ChatStripReadsItsStatusAndItsCloseButtonCloses) {
    Gtk::Window window;
    int closes = 0;
    auto strip = std::make_unique<ServiceChatStrip>(
        400, ServiceChatStrip::Events{.close = [&] { ++closes; }, .drag = {}});
    window.add(*strip);
    strip->SetStatus("客服小美为您服务");
    window.show_all();
    ASSERT_TRUE(PumpUntil([&] { return strip->get_mapped(); }));

    std::vector<Node> tree = Tree();
    auto status = Find(tree, "label", "客服小美为您服务");
    ASSERT_TRUE(status) << ::testing::PrintToString(tree);
    EXPECT_TRUE(status->showing);
    auto close = Button(tree, "关闭");
    ASSERT_TRUE(close);
    EXPECT_EQ(close->box, OnScreen(window, strip->close_rect()));

    ASSERT_TRUE(Press("关闭"));
    EXPECT_TRUE(PumpUntil([&] { return closes == 1; }));

    // A new status is read as it is drawn.
    strip->SetStatus("客服已离开");
    EXPECT_TRUE(PumpUntil([&] {
        tree = Tree();
        return Find(tree, "label", "客服已离开") && !Find(tree, "label", "客服小美为您服务");
    })) << ::testing::PrintToString(tree);

    // Gone with the strip, while the window the reader walks stays.
    strip.reset();
    tree = Tree();
    // The window itself stays in the tree, as an unnamed frame.
    EXPECT_TRUE(Find(tree, "frame", ""));
    EXPECT_FALSE(Button(tree, "关闭")) << ::testing::PrintToString(tree);
    EXPECT_FALSE(Find(tree, "label", "客服已离开"));
    EXPECT_EQ(closes, 1);
}

// A chat page hands the strip a lone surrogate, and a screen reader walks the
// tree while it is on screen. Text that is not UTF-8 makes the accessibility
// bus end the whole process; the reader must get the text with U+FFFD in its
// place, and the program must go on.
TEST_F(Accessible, BrokenTextFromAPageIsReadAndTheProgramLives) {
    server.server().Get("/chat/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(
            "<html><body><script>function status(t) {"
            " window.external.WD_JAPI('DialogBoxTopInfo', t); }</script></body></html>",
            "text/html");
    });
    server.Start();
    Gtk::Window window;
    ServiceChatOptions options;
    options.link = server.Url("/chat/");
    options.show_on_load = true;
    auto chat = std::make_unique<CServiceChat>(TestWebEngine(), std::move(options));
    window.add(chat->widget());
    window.show_all();
    ASSERT_TRUE(WaitLoaded(chat->browser().view(), "/chat/"));
    // Far longer than kMaxAgentChars, so the expected reading is that many 'n's.
    const std::string huge = "'" + std::string(30000, 'n') + "|在线|s'";
    const struct {
        std::string call, reads;
    } cases[] = {
        {"status('lone\\uD800x|在线|s')", "我正在和[lone\xEF\xBF\xBDx]聊天"},
        {"status('\\uDFFF|离线')", "\xEF\xBF\xBD[离线]"},
        {"status(" + huge + ")", "我正在和[" + std::string(kMaxAgentChars, 'n') + "]聊天"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        EvalJs(chat->browser().view(), c.call);
        std::vector<Node> tree;
        // The tree is read again until the expected label appears, which also shows the program is
        // still alive after the bad text.
        EXPECT_TRUE(PumpUntil([&] {
            tree = Tree();
            return Find(tree, "label", c.reads).has_value();
        })) << ::testing::PrintToString(tree);
    }
    // Closes the chat before it is destroyed, while its window still exists.
    chat->Close();
    chat.reset();
}

}  // namespace
}  // namespace zelvane
