#include "common/TestServers.h"  // before any X11 header, whose macros clash with it

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "UiTest.h"
#include "WebTest.h"
#include "base/GObjectPtr.h"
#include "browser/WebEngine.h"
#include "common/Scoped.h"
#include "common/TempDir.h"
#include "hostshare/PrivateWebData.h"

namespace zelvane {
namespace {

using namespace zelvane::testing;
namespace fs = std::filesystem;

constexpr int kEngineMs = 30000;

// The warnings logged while the object lives.
class WarningLog {
public:
    WarningLog() {
        m_handler = g_log_set_handler(nullptr, G_LOG_LEVEL_WARNING, &WarningLog::Keep, this);
    }
    ~WarningLog() { g_log_remove_handler(nullptr, m_handler); }
    WarningLog(const WarningLog&) = delete;
    WarningLog& operator=(const WarningLog&) = delete;
    const std::vector<std::string>& messages() const { return m_messages; }

private:
    static void Keep(const gchar*, GLogLevelFlags, const gchar* message, gpointer self) {
        static_cast<WarningLog*>(self)->m_messages.push_back(message);
    }
    guint m_handler = 0;
    std::vector<std::string> m_messages;
};

// A page that leaves what the portal leaves, a lasting cookie and a value in
// local storage, and then tells the server that it ran.
class WebData : public ::testing::Test {
protected:
    void SetUp() override {
        server.server().Get("/page", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Set-Cookie", "sid=abc; Max-Age=3600; Path=/");
            res.set_content(
                "<html><body><script>localStorage.setItem('k', 'v');"
                "fetch('/ran');</script></body></html>",
                "text/html");
        });
        server.server().Get("/ran", [this](const httplib::Request&, httplib::Response&) { ++ran; });
        server.Start();
    }

    void TearDown() override {
        if (window) gtk_widget_destroy(window);
    }

    // Shows the page in a view of `context` until its script has run.
    bool ShowPage(WebKitWebContext* context) {
        if (window) gtk_widget_destroy(window);
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        GtkWidget* view = webkit_web_view_new_with_context(context);
        gtk_container_add(GTK_CONTAINER(window), view);
        gtk_widget_show_all(window);
        const int before = ran;
        webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), server.Url("/page").c_str());
        return PumpUntil([&] { return ran > before; }, kEngineMs);
    }

    std::atomic<int> ran{0};
    HttpTestServer server;
    GtkWidget* window = nullptr;
};

// The portal's cookies are the player's sign-in: the launcher's engine keeps
// them, and all else, in folders and files no other user can open.
TEST_F(WebData, TheLaunchersEngineKeepsItsFilesToThePlayer) {
    WebEngine& engine = TestWebEngine();
    ASSERT_TRUE(ShowPage(engine.context()));
    const std::string data_home = std::getenv("XDG_DATA_HOME");
    const std::string cache_home = std::getenv("XDG_CACHE_HOME");
    EXPECT_EQ(engine.data_dir(), data_home + "/zelvane/web");
    EXPECT_EQ(engine.cache_dir(), cache_home + "/zelvane/web");
    const std::string cookies = data_home + "/zelvane/web/cookies.sqlite";
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(cookies); }, kEngineMs));
    EXPECT_EQ(OpenToOthers(data_home + "/zelvane"), "");
    EXPECT_EQ(OpenToOthers(cache_home + "/zelvane"), "");
}

// Where the folders for web data are not the player's own, an engine keeps
// nothing there, says so, and still shows pages; a relative data home is no
// data home at all, and the home's own takes its place.
TEST_F(WebData, AnEngineKeepsNothingOutsideThePlayersOwnFolders) {
    struct Case {
        const char* name;
        bool relative;
        std::function<void(const TempDir& dir)> make;
        bool needs_root = false;
    };
    const Case cases[] = {
        {"a relative data home", true, [](const TempDir&) {}},
        {"a link planted for our folder", false,
         [](const TempDir& dir) {
             fs::create_directories(dir.File("data"));
             ASSERT_EQ(::mkdir(dir.File("victim").c_str(), 0755), 0);
             fs::create_directory_symlink(dir.File("victim"), dir.File("data/zelvane"));
         }},
        {"another user's folder", false,
         [](const TempDir& dir) {
             fs::create_directories(dir.File("data/zelvane"));
             ASSERT_EQ(::chmod(dir.File("data/zelvane").c_str(), 0755), 0);
             ASSERT_EQ(::chown(dir.File("data/zelvane").c_str(), 12345, 12345), 0);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needs_root && ::geteuid() != 0) continue;
        TempDir dir;
        ASSERT_EQ(::mkdir(dir.File("home").c_str(), 0700), 0);
        c.make(dir);
        ScopedCwd cwd(dir.path());
        ScopedEnv home("HOME", dir.File("home").c_str());
        ScopedEnv data("XDG_DATA_HOME", c.relative ? "data" : dir.File("data").c_str());
        const std::string names = ListDir(dir.path());

        WarningLog warnings;
        WebDataFolders folders;
        const auto manager = GObjectPtr<WebKitWebsiteDataManager>::Adopt(
            NewPrivateWebsiteDataManager("web", &folders));
        const auto context = GObjectPtr<WebKitWebContext>::Adopt(
            webkit_web_context_new_with_website_data_manager(manager.get()));
        ASSERT_TRUE(ShowPage(context.get()));
        if (c.relative) {
            EXPECT_EQ(folders.data, dir.File("home/.local/share/zelvane/web"));
            EXPECT_FALSE(webkit_website_data_manager_is_ephemeral(manager.get()));
            EXPECT_EQ(ListDir(dir.path()), "home ");
            EXPECT_TRUE(warnings.messages().empty());
            continue;
        }
        EXPECT_TRUE(webkit_website_data_manager_is_ephemeral(manager.get()));
        EXPECT_EQ(folders.data, "");
        ASSERT_EQ(warnings.messages().size(), 1u);
        EXPECT_EQ(warnings.messages()[0], "zelvane: web data folder " + dir.File("data/zelvane") +
                                              " is not yours; web data is not kept");
        EXPECT_EQ(ListDir(dir.File("data/zelvane")), "");
        EXPECT_EQ(ListDir(dir.path()), names);
    }
}

}  // namespace
}  // namespace zelvane
