#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/LauncherBossKey.h"
#include "bosskey/X11Hotkey.h"
#include "common/Pump.h"
#include "ui/LauncherDoubles.h"
#include "ui/UiTest.h"
// After the toolkit's headers, whose names X11's macros would clash with.
#include <X11/keysym.h>

namespace zelvane {
namespace {

using namespace zelvane::testing;
using Hidden = LauncherBossKey::Hidden;
using Icon = LauncherBossKey::Icon;

constexpr int kF10 = 121;
constexpr int kCtrlF11 = 2 * 65536 + 122;
constexpr int kF12 = 123;

// The launcher's windows as the key sees them: a launcher, a game window
// when the test opens one, the icon as the test sets it.
class LauncherBossKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        launcher.set_title("launcher");
        launcher.set_default_size(300, 200);
        launcher.show();
        ASSERT_TRUE(PumpUntil([&] { return launcher.get_mapped(); }));
    }
    void TearDown() override { X11Hotkey::SetOnlyWhileFocusedForTesting(std::nullopt); }

    // The key's grab sees only the presses in the program's own windows, as
    // under XWayland: the key alone is no way back.
    static void OnlyWhileFocused() { X11Hotkey::SetOnlyWhileFocusedForTesting(true); }

    Gtk::Window& OpenGame() {
        game = std::make_unique<FakeGame>(log);
        game->window().show();
        PumpUntil([&] { return game->window().get_mapped(); });
        return game->window();
    }

    Gtk::Window launcher;
    PeerLog log;
    std::unique_ptr<FakeGame> game;
    int launcher_silenced = 0;
    Icon icon = Icon::kNone;
    bool hidden_start = false;
    LauncherBossKey key{{.launcher = &launcher,
                         .game = [this] { return static_cast<IGameWindow*>(game.get()); },
                         .silence_launcher = [this] { ++launcher_silenced; },
                         .icon = [this] { return icon; },
                         .hidden_start = [this] { return hidden_start; }}};
};

// The press acts on the game window while there is one, and on the launcher
// otherwise; each is silenced its own way.
TEST_F(LauncherBossKeyTest, ThePressActsOnTheGameWindowWhileThereIsOne) {
    key.Toggle();
    EXPECT_FALSE(launcher.get_visible());
    EXPECT_EQ(key.hidden(), Hidden::kLauncher);
    EXPECT_EQ(launcher_silenced, 1);
    key.Toggle();
    EXPECT_TRUE(PumpUntil([&] { return launcher.get_mapped(); }));
    EXPECT_EQ(key.hidden(), Hidden::kNone);

    Gtk::Window& game_window = OpenGame();
    key.Toggle();
    EXPECT_FALSE(game_window.get_visible());
    EXPECT_TRUE(launcher.get_visible());
    EXPECT_EQ(key.hidden(), Hidden::kGame);
    EXPECT_EQ(log.calls, std::vector<std::string>{"game boss hidden"});
    EXPECT_EQ(launcher_silenced, 1);
    key.Toggle();
    EXPECT_TRUE(PumpUntil([&] { return game_window.get_mapped(); }));
    EXPECT_EQ(key.hidden(), Hidden::kNone);
}

// The icon's click brings back what the key hid: the game window, or the
// launcher where the key hid nothing or the game has gone meanwhile.
TEST_F(LauncherBossKeyTest, TheIconBringsBackWhatTheKeyHid) {
    Gtk::Window& game_window = OpenGame();
    launcher.hide();
    key.Toggle();
    ASSERT_EQ(key.hidden(), Hidden::kGame);
    key.BringBack();
    EXPECT_TRUE(PumpUntil([&] { return game_window.get_mapped(); }));
    EXPECT_FALSE(launcher.get_visible());
    EXPECT_EQ(key.hidden(), Hidden::kNone);

    key.BringBack();
    EXPECT_TRUE(PumpUntil([&] { return launcher.get_mapped(); }));

    launcher.hide();
    key.Toggle();
    game.reset();
    key.BringBack();
    EXPECT_TRUE(PumpUntil([&] { return launcher.get_mapped(); }));
    EXPECT_EQ(key.hidden(), Hidden::kNone);
}

// Brought back by something else (a notification's click), the game window
// is no longer the key's to bring back.
TEST_F(LauncherBossKeyTest, TheGameBroughtBackEndsTheKeysHiding) {
    key.BringGame({});
    Gtk::Window& game_window = OpenGame();
    key.Toggle();
    key.BringGame({});
    EXPECT_TRUE(PumpUntil([&] { return game_window.get_mapped(); }));
    EXPECT_EQ(key.hidden(), Hidden::kNone);
}

// Where the key reaches the program only while it has the focus, an icon the
// player sees is the way back: with it the key hides; without it the key
// minimises. A hidden window comes back by itself when the icon stops
// showing.
TEST_F(LauncherBossKeyTest, OnlyAShownIconLetsTheKeyHideAndItsGoingBringsTheWindowBack) {
    OnlyWhileFocused();
    IconifyRequests requests;
    icon = Icon::kOffered;
    key.Toggle();
    EXPECT_TRUE(PumpUntil([&] { return requests.count(launcher) == 1; }));
    EXPECT_TRUE(launcher.get_visible());
    key.Forget();

    icon = Icon::kShown;
    key.Toggle();
    ASSERT_FALSE(launcher.get_visible());
    key.CheckWayBack();
    EXPECT_FALSE(launcher.get_visible());

    icon = Icon::kOffered;
    key.CheckWayBack();
    EXPECT_TRUE(PumpUntil([&] { return launcher.get_mapped(); }));
    EXPECT_EQ(key.hidden(), Hidden::kNone);
}

// A hidden start waits out of sight while the icon shows or the grab sees
// every press; where neither can lead to it, it comes on screen once the
// tray has answered, offering an icon nobody shows.
TEST_F(LauncherBossKeyTest, AHiddenStartComesOnScreenWhereNothingCouldLeadToIt) {
    hidden_start = true;
    launcher.hide();
    const struct {
        bool only_while_focused;
        Icon icon;
        bool comes;
    } cases[] = {
        {false, Icon::kOffered, false},
        {true, Icon::kShown, false},
        {true, Icon::kNone, false},
        {true, Icon::kOffered, true},
    };
    for (const auto& c : cases) {
        X11Hotkey::SetOnlyWhileFocusedForTesting(c.only_while_focused);
        icon = c.icon;
        key.CheckWayBack();
        if (c.comes) {
            EXPECT_TRUE(PumpUntil([&] { return launcher.get_mapped(); }));
        } else {
            EXPECT_FALSE(launcher.get_visible()) << static_cast<int>(c.icon);
        }
    }
}

// A new key is taken only where it can be grabbed; the old one is let go
// either way, and the value and name the player sees stay as they were.
// Released, the key is gone and nothing comes back by itself any more.
TEST_F(LauncherBossKeyTest, TheKeyIsReplacedOnlyByOneItCanGrab) {
    key.Take(kF10, "F10");
    EXPECT_TRUE(KeyHeldByAClient(XK_F10));
    ASSERT_TRUE(key.ReplaceBossKey(kCtrlF11, "Ctrl + F11"));
    EXPECT_EQ(key.boss_key(), kCtrlF11);
    EXPECT_EQ(key.name(), "Ctrl + F11");
    EXPECT_FALSE(KeyHeldByAClient(XK_F10));
    EXPECT_TRUE(KeyHeldByAClient(XK_F11, {XK_Control_L}));

    {
        OtherClientGrab other(XK_F12, {});
        EXPECT_FALSE(key.ReplaceBossKey(kF12, "F12"));
    }
    EXPECT_EQ(key.boss_key(), kCtrlF11);
    EXPECT_EQ(key.name(), "Ctrl + F11");
    EXPECT_FALSE(KeyHeldByAClient(XK_F11, {XK_Control_L}));
    EXPECT_FALSE(KeyHeldByAClient(XK_F12));

    ASSERT_TRUE(key.ReplaceBossKey(kF10, "F10"));
    OnlyWhileFocused();
    icon = Icon::kShown;
    key.Toggle();
    key.Release();
    EXPECT_FALSE(KeyHeldByAClient(XK_F10));
    icon = Icon::kNone;
    key.CheckWayBack();
    EXPECT_FALSE(launcher.get_visible());
}

}  // namespace
}  // namespace zelvane
