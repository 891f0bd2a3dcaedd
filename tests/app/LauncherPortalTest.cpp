#include <gtest/gtest.h>
#include <gtkmm/drawingarea.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/LauncherPortal.h"
#include "seam/SignInStore.h"

namespace zelvane {
namespace {

// Whatever the portal dialog asks of its host goes nowhere: only the
// launcher's hold on the dialog is under test.
class NoHost : public IPortalHost {
public:
    const SignInStore& signin() const override { return m_signIn; }
    const PortalHosts& hosts() const override { return m_hosts; }
    void OpenGame(GameInfo) override {}
    void PassImText(std::string) override {}
    void ConfirmExit() override {}
    void PortalPageShown() override {}
    void PortalPageLoaded() override {}
    void SetPayUrl(std::string) override {}
    void AccountNotBound() override {}

private:
    SignInStore m_signIn;
    PortalHosts m_hosts;
};

// A dialog that says what the launcher asked of it.
class RecordingDialog : public IPortalDialog {
public:
    explicit RecordingDialog(std::vector<std::string>& calls) : m_calls(calls) {}
    ~RecordingDialog() override { m_calls.push_back("deleted"); }
    Gtk::Widget& widget() override { return m_area; }
    void Reload() override { m_calls.push_back("reload"); }
    void Close() override { m_calls.push_back("close"); }
    void SetHidden(bool hidden) override { m_calls.push_back(hidden ? "hidden" : "heard"); }
    void SetScale(int width, int height, double zoom) override {
        m_calls.push_back("scale " + std::to_string(width) + " x " + std::to_string(height) +
                          " at " + std::to_string(std::lround(zoom * 100)) + "%");
    }

private:
    std::vector<std::string>& m_calls;
    Gtk::DrawingArea m_area;
};

class LauncherPortalTest : public ::testing::Test {
protected:
    std::unique_ptr<LauncherPortal> Make(bool at_first_show) {
        return std::make_unique<LauncherPortal>(
            host, face,
            [this](IPortalHost& asker) -> std::unique_ptr<IPortalDialog> {
                EXPECT_EQ(&asker, &host);
                ++made;
                return std::make_unique<RecordingDialog>(calls);
            },
            at_first_show);
    }

    // Where the dialog lies in what holds it, and the size it asks for.
    static SkinRect Place(LauncherPortal& portal) {
        Gtk::Widget& dialog = portal.dialog()->widget();
        int x = -1, y = -1, width = -1, height = -1;
        gtk_container_child_get(GTK_CONTAINER(portal.holder().gobj()), dialog.gobj(), "x", &x, "y",
                                &y, nullptr);
        dialog.get_size_request(width, height);
        return {x, y, x + width, y + height};
    }

    NoHost host;
    LauncherFace face{nullptr};
    std::vector<std::string> calls;
    int made = 0;
};

// A normal start makes its dialog once the launcher's first frame is on
// screen; a hidden start at the launcher's first show, and only once.
TEST_F(LauncherPortalTest, MadeAfterTheFirstFrameOrAtAHiddenStartsFirstShow) {
    auto normal = Make(false);
    EXPECT_FALSE(normal->waits_for_show());
    EXPECT_EQ(normal->dialog(), nullptr);
    normal->MakeAfterFirstFrame();
    ASSERT_NE(normal->dialog(), nullptr);
    normal->MakeAfterFirstFrame();
    normal->ShowWithLauncher(false);
    EXPECT_EQ(made, 1);

    made = 0;
    auto hidden = Make(true);
    EXPECT_TRUE(hidden->waits_for_show());
    hidden->MakeAfterFirstFrame();
    EXPECT_EQ(hidden->dialog(), nullptr);
    hidden->ShowWithLauncher(false);
    EXPECT_FALSE(hidden->waits_for_show());
    ASSERT_NE(hidden->dialog(), nullptr);
    hidden->ShowWithLauncher(false);
    hidden->MakeAfterFirstFrame();
    EXPECT_EQ(made, 1);
}

// Over the face's portal area, at the face's scale; the page, told the size
// it gets, is drawn at the same zoom. The size is rounded up: a page laid out
// a pixel short gets scroll bars.
TEST_F(LauncherPortalTest, LiesOverThePortalAreaAtTheFacesScale) {
    const struct {
        double scale;
        SkinRect place;
        std::vector<std::string> calls;
    } cases[] = {
        {1.0, {409, 230, 1109, 660}, {}},
        {0.75, {307, 173, 832, 496}, {"scale 525 x 323 at 75%"}},
        {0.5, {205, 115, 555, 330}, {"scale 350 x 215 at 50%"}},
    };
    for (const auto& c : cases) {
        face.SetScale(c.scale);
        calls.clear();
        auto portal = Make(false);
        portal->MakeAfterFirstFrame();
        ASSERT_NE(portal->dialog(), nullptr);
        EXPECT_EQ(Place(*portal), c.place) << c.scale;
        EXPECT_EQ(calls, c.calls) << c.scale;
        // Out of sight until the launcher shows it.
        EXPECT_FALSE(portal->dialog()->widget().get_visible());
    }
}

// On screen with the launcher once its first page has loaded; its sound
// back whenever the launcher shows, after whatever silenced it.
TEST_F(LauncherPortalTest, ShowsWithTheLauncherOnceItsPageHasLoaded) {
    auto portal = Make(false);
    portal->MakeAfterFirstFrame();
    Gtk::Widget& dialog = portal->dialog()->widget();
    portal->ShowWithLauncher(false);
    EXPECT_FALSE(dialog.get_visible());
    portal->ShowWithLauncher(true);
    EXPECT_TRUE(dialog.get_visible());
    portal->HideWithLauncher();
    EXPECT_FALSE(dialog.get_visible());
    EXPECT_EQ(calls, (std::vector<std::string>{"heard", "heard"}));
}

// As the launcher closes, the dialog's cancel operation runs before it goes;
// at the launcher's end without a close, it just goes.
TEST_F(LauncherPortalTest, ClosedBeforeItGoesOrJustGone) {
    for (bool close : {true, false}) {
        calls.clear();
        auto portal = Make(false);
        portal->MakeAfterFirstFrame();
        if (close) {
            portal->Close();
        } else {
            portal->Drop();
        }
        EXPECT_EQ(portal->dialog(), nullptr);
        EXPECT_EQ(gtk_container_get_children(GTK_CONTAINER(portal->holder().gobj())), nullptr);
        const std::vector<std::string> want = close ? std::vector<std::string>{"close", "deleted"}
                                                    : std::vector<std::string>{"deleted"};
        EXPECT_EQ(calls, want);
        portal->Close();
        portal->ShowWithLauncher(true);
    }
}

// Without the web module there is no dialog, and nothing asks for one.
TEST_F(LauncherPortalTest, WithoutAMakerThereIsNoDialog) {
    LauncherPortal portal(host, face, {}, true);
    portal.ShowWithLauncher(true);
    portal.HideWithLauncher();
    EXPECT_EQ(portal.dialog(), nullptr);
    EXPECT_FALSE(portal.waits_for_show());
}

}  // namespace
}  // namespace zelvane
