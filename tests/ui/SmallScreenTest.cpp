#include "common/TestServers.h"  // before any X11 header, whose macros clash with it

#include <atk/atk.h>
#include <cairomm/context.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "GameTestKit.h"
#include "LauncherDoubles.h"
#include "LauncherPeer.h"
#include "UiTest.h"
#include "WebTest.h"
#include "app/CMainWnd.h"
#include "browser/CWebDlg.h"
#include "common/TempDir.h"
#include "game/CVavorGame.h"
#include "platform/Screen.h"
#include "skin/SkinImage.h"

// X11 last: its macros clash with the toolkit's and the test framework's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>

// Laptop screens, 1366 x 768 and 1280 x 720, with a desktop's panel at the
// bottom (tests/run-test.sh --display WxH --wm NAME): the work area is smaller
// than the launcher's face. The launcher is drawn smaller to fit it, the
// portal's page with it, and neither window ever goes under the panel.

namespace zelvane {

namespace testing {
// This file, linked first and built without the dynamic-type check, gives
// the program its copy of the shared-pointer release, which the web engine's
// script library (built without type information) calls too (see
// PopupTest.cpp).
void ReleaseASharedPointer() {
    std::shared_ptr<int> shared = std::make_shared<int>(0);
}
}  // namespace testing

// This file's own: found beside SkinRect, for the failures' messages.
static std::ostream& operator<<(std::ostream& out, const SkinRect& r) {
    return out << "(" << r.left << ", " << r.top << ") - (" << r.right << ", " << r.bottom << ")";
}

namespace {

using namespace zelvane::testing;

constexpr int kFacePicture = 149;

bool Inside(const ScreenRect& r, const ScreenRect& area) {
    return r.x >= area.x && r.y >= area.y && r.x + r.width <= area.x + area.width &&
           r.y + r.height <= area.y + area.height;
}

// The screen's pixels in a rectangle as 0xRRGGBB, row by row.
std::vector<uint32_t> ScreenPixels(const ScreenRect& r) {
    Display* dpy = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    std::vector<uint32_t> pixels;
    XImage* image = XGetImage(dpy, DefaultRootWindow(dpy), r.x, r.y, static_cast<unsigned>(r.width),
                              static_cast<unsigned>(r.height), AllPlanes, ZPixmap);
    if (!image) return pixels;
    pixels.reserve(static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height));
    for (int y = 0; y < r.height; ++y) {
        for (int x = 0; x < r.width; ++x) {
            pixels.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF);
        }
    }
    XDestroyImage(image);
    return pixels;
}

// How much of the face's fully opaque part, drawn at `scale` into a window
// of width x height, the screen shows at `origin`: the share of those pixels
// within a few levels of the picture's own. What a smoothing filter makes of
// the picture's details differs from one drawing to the next, by a little.
double ShareShown(const SkinImage& face, double scale, const ScreenRect& window) {
    auto expected = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, window.width, window.height);
    auto cr = Cairo::Context::create(expected);
    cr->scale(scale, scale);
    cr->set_source(face.surface(), 0, 0);
    cr->paint();
    expected->flush();
    const std::vector<uint32_t> shown = ScreenPixels(window);
    if (shown.empty()) return 0;
    const unsigned char* data = expected->get_data();
    const int stride = expected->get_stride();
    long opaque = 0, same = 0;
    for (int y = 0; y < window.height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
        for (int x = 0; x < window.width; ++x) {
            if ((row[x] >> 24) != 0xFF) continue;
            ++opaque;
            const uint32_t s = shown[static_cast<std::size_t>(y * window.width + x)];
            bool close = true;
            for (int shift : {0, 8, 16}) {
                const int a = static_cast<int>((row[x] >> shift) & 0xFF);
                const int b = static_cast<int>((s >> shift) & 0xFF);
                close = close && std::abs(a - b) <= 6;
            }
            same += close ? 1 : 0;
        }
    }
    return opaque ? static_cast<double>(same) / static_cast<double>(opaque) : 0;
}

// One of the skinned buttons as the launcher tells a screen reader, in the
// window's pixels.
std::optional<SkinRect> AccessibleButton(Gtk::Window& window, const std::string& name) {
    AtkObject* host = gtk_widget_get_accessible(GTK_WIDGET(window.gobj()));
    for (int i = 0; i < atk_object_get_n_accessible_children(host); ++i) {
        AtkObject* child = atk_object_ref_accessible_child(host, i);
        std::optional<SkinRect> rect;
        const char* child_name = child ? atk_object_get_name(child) : nullptr;
        if (child_name && name == child_name && ATK_IS_COMPONENT(child)) {
            int x = 0, y = 0, w = 0, h = 0;
            atk_component_get_extents(ATK_COMPONENT(child), &x, &y, &w, &h, ATK_XY_WINDOW);
            rect = SkinRect{x, y, x + w, y + h};
        }
        if (child) g_object_unref(child);
        if (rect) return rect;
    }
    return std::nullopt;
}

// Where a rectangle of the face is in a face drawn at `scale`, give or take
// `slack` pixels at each edge.
bool NearScaled(const SkinRect& shown, const SkinRect& face, double scale, double slack = 1) {
    return std::abs(shown.left - face.left * scale) <= slack &&
           std::abs(shown.top - face.top * scale) <= slack &&
           std::abs(shown.right - face.right * scale) <= slack &&
           std::abs(shown.bottom - face.bottom * scale) <= slack;
}

constexpr SkinRect kCloseButton{1122, 204, 1142, 224};
constexpr SkinRect kMinButton{1082, 205, 1108, 220};
constexpr SkinRect kPortalArea{409, 230, 1109, 660};
// The sign-in page's colour.
constexpr uint32_t kPageColour = 0x2e8b57;

class SmallScreen : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("ZELVANE_TEST_WM"), nullptr) << "run under tests/run-test.sh --wm";
        ASSERT_TRUE(LoadSkinPng(kFacePicture, face));
        area = PrimaryWorkArea();
        if (area.width >= face->width() && area.height >= face->height()) {
            GTEST_SKIP() << "the work area, " << area << ", holds the launcher at its own size";
        }
        // The one scale the face is drawn at: the most that fits.
        scale = std::min(static_cast<double>(area.width) / face->width(),
                         static_cast<double>(area.height) / face->height());
        server.server().Get("/play/", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html><body style='margin:0;background:#123456'></body></html>",
                            "text/html");
        });
        // The sign-in page, all of it in one colour.
        server.server().Get("/game/s/qzta/", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html><body style='margin:0;background:#2e8b57'></body></html>",
                            "text/html");
        });
        server.Start();
        folder = MakeProgramFolder(
            dir.path(), ZELVANE_TROBELIX,
            "[qzta]\nstart=1\n[hosts]\nportal=" + server.Host() + "\npay=pay.test:81\n");
    }

    void TearDown() override {
        launcher.reset();
        if (!folder.empty()) {
            EXPECT_TRUE(PumpUntil([&] { return HostsRunningFrom(folder) == 0; }, 30000));
        }
    }

    CMainWnd& Launch(bool real_portal = false) {
        CMainWnd::Options options;
        options.module_dir = folder + "/";
        options.peers = FakePeers(log);
        if (real_portal) {
            options.peers.make_portal = RealPortals();
        }
        options.peers.make_game = RealGameWindows(web);
        launcher = std::make_unique<CMainWnd>(std::move(options));
        launcher->show();
        // Focused too: a click that lands while the manager is still giving
        // the new window the focus can be taken for the focusing click.
        EXPECT_TRUE(
            PumpUntil([&] { return XRect(*launcher).has_value() && launcher->is_active(); }));
        return *launcher;
    }

    CVavorGame& Open(bool maximize) {
        if (!launcher) Launch();
        launcher->SetGameMaximized(maximize);
        launcher->OpenGame({.address = server.Url("/play/"), .server_name = "星辉一区"});
        auto* game = static_cast<CVavorGame*>(LauncherPeer::game(*launcher));
        EXPECT_TRUE(PumpUntil([&] { return XRect(*game).has_value() && game->is_active(); }));
        return *game;
    }

    // Where a rectangle of the launcher's window is on the screen.
    ScreenRect OnScreen(const SkinRect& r) {
        int x = 0, y = 0;
        WindowOrigin(*launcher, x, y);
        return {x + r.left, y + r.top, r.width(), r.height()};
    }

    // The pointer moves there first, so that the button under it is hot. A
    // manager can hold the click for a while (Openbox, for its own bindings).
    void ClickInLauncher(const SkinRect& r) {
        const ScreenRect s = OnScreen(r);
        XMoveTo(s.x + s.width / 2 - 1, s.y + s.height / 2);
        ASSERT_TRUE(XMarker(*launcher));
        XClickAt(s.x + s.width / 2, s.y + s.height / 2);
    }

    // Maximised as the player sees it: all of the work area, the restore
    // picture on the button.
    bool ShowsMaximised(CVavorGame& game) {
        return PumpUntil([&] {
            return XRect(game) == area && game.IsMaximized() &&
                   MaxButtonShows(game, kRestorePicture);
        });
    }

    // Restored as the player sees it: not maximised, whole in the work area,
    // at no less than the smallest size the work area leaves room for.
    bool ShowsRestoredInside(CVavorGame& game) {
        const int least_w = std::min(kGameMinWidth, area.width);
        const int least_h = std::min(kGameMinHeight, area.height);
        return PumpUntil([&] {
            const std::optional<ScreenRect> r = XRect(game);
            return r && Inside(*r, area) && r->width >= least_w && r->height >= least_h &&
                   !game.IsMaximized() && MaxButtonShows(game, kMaxPicture);
        });
    }

    std::unique_ptr<SkinImage> face;
    ScreenRect area;
    double scale = 1;
    TempDir dir;
    std::string folder;
    HttpTestServer server;
    PeerLog log;
    TestWebSession web;
    std::unique_ptr<CMainWnd> launcher;
};

TEST_F(SmallScreen, TheLauncherIsDrawnSmallerInsideTheWorkArea) {
    CMainWnd& w = Launch();
    // Its whole frame above the panel, one side filling the work area.
    ASSERT_TRUE(PumpUntil([&] { return XRect(w) && Inside(*XRect(w), area); }))
        << XRect(w) << " in " << area;
    const ScreenRect r = *XRect(w);
    EXPECT_NEAR(r.width, face->width() * scale, 1) << r;
    EXPECT_NEAR(r.height, face->height() * scale, 1) << r;
    EXPECT_TRUE(r.width == area.width || r.height == area.height) << r << " in " << area;

    // The face as drawn at that scale, on the screen: neither cut nor drawn at
    // its own size in a smaller window.
    double shown = 0;
    // A compositing manager (KWin) can take a while to show a new window.
    EXPECT_TRUE(PumpUntil([&] { return (shown = ShareShown(*face, scale, r)) > 0.97; }, 15000))
        << "the face at " << scale << " makes " << shown << " of the screen";
    EXPECT_LT(ShareShown(*face, 1.0, r), 0.9) << "the face at its own size matches as well";
}

TEST_F(SmallScreen, TheLaunchersButtonsActWhereTheyAreDrawn) {
    CMainWnd& w = Launch();
    ASSERT_TRUE(PumpUntil([&] { return XRect(w) && Inside(*XRect(w), area); }));
    // A screen reader finds them where they are drawn.
    const std::optional<SkinRect> close = AccessibleButton(w, "关闭");
    const std::optional<SkinRect> min = AccessibleButton(w, "最小化");
    ASSERT_TRUE(close && min);
    EXPECT_TRUE(NearScaled(*close, kCloseButton, scale)) << *close;
    EXPECT_TRUE(NearScaled(*min, kMinButton, scale)) << *min;

    MessageBoxScript boxes(MbResult::kCancel);
    ClickInLauncher(*close);
    ASSERT_TRUE(PumpUntil([&] { return boxes.asked().size() == 1; }));
    EXPECT_EQ(boxes.asked()[0].text, "确定要退出吗？");
    EXPECT_EQ(LauncherPeer::button_state(w, LauncherFace::kCloseButton), 0);

    IconifyRequests requests;
    ClickInLauncher(*min);
    EXPECT_TRUE(PumpUntil([&] { return requests.count(w) == 1; }));
    EXPECT_EQ(boxes.asked().size(), 1u);
}

// The sign-in page is drawn at the face's scale and lays out at the size it
// was made for.
TEST_F(SmallScreen, ThePortalPageIsDrawnSmallerAtItsOwnLayout) {
    CMainWnd& w = Launch(true);
    ASSERT_TRUE(PumpUntil([&] { return w.signin()->m_bPageLoading == 0; }, 20000));
    auto* dlg = static_cast<CWebDlg*>(LauncherPeer::portal(w));
    WebKitWebView* view = dlg->browser()->view();
    Gtk::Widget& portal = dlg->widget();
    ASSERT_TRUE(PumpUntil([&] { return portal.get_allocated_width() > 1; }));
    EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(view), scale);
    // Never a pixel short, which would give the page scroll bars; a pixel
    // more is what rounding the view's size leaves.
    std::string laid_out;
    EXPECT_TRUE(PumpUntil([&] {
        laid_out = EvalJs(view, "innerWidth + 'x' + innerHeight");
        for (int width : {kPortalWidth, kPortalWidth + 1}) {
            for (int height : {kPortalHeight, kPortalHeight + 1}) {
                if (laid_out == std::to_string(width) + "x" + std::to_string(height)) return true;
            }
        }
        return false;
    })) << laid_out;

    // Over the face's portal area as drawn.
    int x = -1, y = -1;
    portal.translate_coordinates(w, 0, 0, x, y);
    const SkinRect place{x, y, x + portal.get_allocated_width(), y + portal.get_allocated_height()};
    // Its size is rounded up, its corner to the nearest pixel.
    EXPECT_TRUE(NearScaled(place, kPortalArea, scale, 2)) << place;
    const ScreenRect s = OnScreen(place);
    EXPECT_TRUE(PumpUntil([&] {
        return ScreenPixel(s.x + 1, s.y + 1) == kPageColour &&
               ScreenPixel(s.x + s.width - 2, s.y + s.height - 2) == kPageColour;
    }));
    EXPECT_NE(ScreenPixel(s.x + s.width + 1, s.y + s.height / 2), kPageColour);
    EXPECT_NE(ScreenPixel(s.x + s.width / 2, s.y + s.height + 1), kPageColour);
}

// Placed first, maximised and restored, the game window stays above the
// panel, and a window manager is never asked to keep it larger than that.
TEST_F(SmallScreen, TheGameWindowStaysInsideTheWorkArea) {
    CVavorGame& game = Open(false);
    const auto [min_w, min_h] = XMinimumSize(game);
    EXPECT_LE(min_w, area.width);
    EXPECT_EQ(min_h, std::min(kGameMinHeight, area.height));
    // Where the smallest size fills the work area (1280 x 720), the first
    // place is all of it, which KWin takes for a maximised window: it says
    // so before the window has the focus, which Open() waits for.
    if (!game.IsMaximized()) {
        EXPECT_TRUE(ShowsRestoredInside(game)) << XRect(game) << " in " << area;
        ClickIn(game, game.layout().max);
    }
    EXPECT_TRUE(ShowsMaximised(game)) << XRect(game) << " in " << area;
    ClickIn(game, game.layout().max);
    EXPECT_TRUE(ShowsRestoredInside(game)) << XRect(game) << " in " << area;
}

// Opened maximised, a restore has no earlier place to go back to: the first
// place is given, inside the work area too.
TEST_F(SmallScreen, AGameOpenedMaximisedRestoresInsideTheWorkArea) {
    CVavorGame& game = Open(true);
    ASSERT_TRUE(ShowsMaximised(game)) << XRect(game) << " in " << area;
    ClickIn(game, game.layout().max);
    EXPECT_TRUE(ShowsRestoredInside(game)) << XRect(game) << " in " << area;
}

}  // namespace
}  // namespace zelvane
