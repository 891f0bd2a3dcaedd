/*
 * Exercises the boss key dialog CBosskey against a CMainWnd built from fake peers, driving it with
 * real X pointer and key events. Each test gets a fresh fixture: SetUp writes a static.ini into a
 * temporary folder, builds the launcher from that folder, and maps an undecorated 600x400 opener
 * window at (137, 91), whose origin the dialog is later compared with. Open binds a dialog to the
 * launcher's boss key host, or to one the test supplies, and waits until it is mapped.
 * TypeCombination and ClickIn send input, then wait on XMarker, so state is read only after the
 * events were handled.
 */
#include <X11/keysym.h>
#include <glibmm/main.h>
#include <gtest/gtest.h>

#include "LauncherDoubles.h"
#include "UiTest.h"
#include "app/CMainWnd.h"
#include "bosskey/CBosskey.h"
#include "common/TempDir.h"

namespace zelvane {
namespace {

using namespace zelvane::testing;

class Bosskey : public ::testing::Test {
protected:
    void SetUp() override {
        // Written before the launcher is built from this folder; a later test compares the file
        // byte for byte with kIni to show that an accepted key is not saved.
        WriteFile(dir.File("static.ini"), kIni);
        CMainWnd::Options options;
        options.module_dir = dir.path() + "/";
        options.peers = FakePeers(log);
        // The launcher is not shown here, only in the test that presses the new key on it.
        launcher = std::make_unique<CMainWnd>(std::move(options));
        // The dialog opens from the game window.
        opener.set_decorated(false);
        opener.set_default_size(600, 400);
        opener.move(137, 91);
        opener.show();
        // Waiting for the map lets WindowOrigin on the opener report where the window actually
        // landed.
        PumpUntil([&] { return opener.get_mapped(); });
    }

    // With no host, the dialog works on the launcher's own boss key host, so an accepted key
    // changes the launcher; a host passed in decides what the field shows at opening.
    std::unique_ptr<CBosskey> Open(IBossKeyHost* host = nullptr) {
        auto dialog = std::make_unique<CBosskey>(opener, host ? *host : launcher->boss_key_host());
        dialog->show();
        PumpUntil([&] { return dialog->get_mapped(); });
        return dialog;
    }

    // x and y are relative to the dialog's origin, and the test reads state only after XMarker on
    // the dialog has returned.
    void ClickIn(CBosskey& dialog, int x, int y) {
        int ox, oy;
        WindowOrigin(dialog, ox, oy);
        XClickAt(ox + x, oy + y);
        XMarker(dialog);
    }

    // The key field must hold focus for the combination to reach it; either focus flag is enough
    // to go on. The modifiers are held while the key is sent, and the marker makes the test wait
    // until the dialog has handled it.
    void TypeCombination(CBosskey& dialog, unsigned long key, std::vector<unsigned long> mods) {
        dialog.present();
        dialog.hotkey_edit().grab_focus();
        PumpUntil([&] { return dialog.has_toplevel_focus() || dialog.is_active(); });
        XKey(key, mods);
        XMarker(dialog);
    }

    // Holds no hotkey entry, yet the dialog opens showing F10, which the tests below take as the
    // launcher's starting key.
    static constexpr const char* kIni = "[qzta]\nstart=1\nuid=1\nfilename=2\n";
    TempDir dir;
    PeerLog log;
    std::unique_ptr<CMainWnd> launcher;
    Gtk::Window opener;
};

TEST_F(Bosskey, OpensAtTheOpenersCornerShowingTheCurrentKey) {
    auto dialog = Open();
    int ox, oy, dx, dy;
    WindowOrigin(opener, ox, oy);
    WindowOrigin(*dialog, dx, dy);
    EXPECT_EQ(dx, ox);
    EXPECT_EQ(dy, oy);
    // Checked on the GDK window, which gives the size actually on screen.
    EXPECT_EQ(dialog->get_window()->get_width(), 355);
    EXPECT_EQ(dialog->get_window()->get_height(), 169);
    EXPECT_EQ(dialog->hotkey_edit().get_text(), "F10");
    EXPECT_FALSE(dialog->UsesFallbackFont());

    // The white prompt is drawn on the dark face left of the key field.
    auto white = [&] {
        int n = 0;
        // Scans an 84 by 20 pixel area and counts pixels whose three channels are all above 220;
        // more than 20 are required, polled because drawing can arrive after mapping.
        for (int y = 73; y < 93; ++y) {
            for (int x = 50; x < 134; ++x) {
                uint32_t p = ScreenPixel(dx + x, dy + y);
                // The pixel is read as 0xRRGGBB: bits 16 to 23 are red, 8 to 15 green, 0 to 7
                // blue.
                n += ((p >> 16) & 255) > 220 && ((p >> 8) & 255) > 220 && (p & 255) > 220;
            }
        }
        return n;
    };
    EXPECT_TRUE(PumpUntil([&] { return white() > 20; }, 15000));

    // A host reporting -1 makes the field show the text checked below; refusing every replacement
    // keeps the host unchanged.
    struct NoKey : IBossKeyHost {
        int boss_key() const override { return -1; }
        bool ReplaceBossKey(int, std::string) override { return false; }
    } none;
    auto empty = Open(&none);
    EXPECT_EQ(empty->hotkey_edit().get_text(), "无");
}

TEST_F(Bosskey, ButtonsHoverAndCloseNeedsItsHotFrame) {
    int ox, oy;
    WindowOrigin(opener, ox, oy);
    // The dialog comes up under a pointer that does not move: its close button
    // was never hovered, and a click on it does nothing.
    XMoveTo(ox + 349, oy + 5);
    auto dialog = Open();
    XButton(1, true);
    XButton(1, false);
    ASSERT_TRUE(XMarker(*dialog));
    EXPECT_TRUE(dialog->get_visible());
    EXPECT_EQ(dialog->CloseState(), 0);

    // A one-pixel move that stays on the close button is the first motion the dialog sees, and it
    // makes the button hot.
    XMoveTo(ox + 348, oy + 5);
    EXPECT_TRUE(PumpUntil([&] { return dialog->CloseState() == 1; }));
    XMoveTo(ox + 250, oy + 80);
    EXPECT_TRUE(PumpUntil([&] { return dialog->OkState() == 1; }));
    // Hovering OK clears the close button's hot state, so only one button is hot at a time.
    EXPECT_EQ(dialog->CloseState(), 0);
    XMoveTo(ox + 20, oy + 150);
    EXPECT_TRUE(PumpUntil([&] { return dialog->OkState() == 0; }));

    // Hot, the close button cancels.
    XMoveTo(ox + 349, oy + 5);
    XButton(1, true);
    XButton(1, false);
    // Polled, because the dialog hides while the event is dispatched, not during XButton.
    EXPECT_TRUE(PumpUntil([&] { return !dialog->get_visible(); }));
    EXPECT_EQ(dialog->result(), CBosskey::kCancel);
}

TEST_F(Bosskey, EscapeAndEnterInTheKeyFieldEndTheDialog) {
    struct {
        unsigned long key;
        std::vector<unsigned long> mods;
        CBosskey::Result result;
    } cases[] = {
        {XK_Escape, {}, CBosskey::kCancel},       {XK_Escape, {XK_Control_L}, CBosskey::kCancel},
        {XK_Return, {}, CBosskey::kOk},           {XK_KP_Enter, {}, CBosskey::kOk},
        {XK_Return, {XK_Shift_L}, CBosskey::kOk},
    };
    // Every case opens a fresh dialog. Escape, with or without Ctrl, cancels; Return, keypad Enter
    // and Shift plus Return accept. In every case the ending key does not replace the typed Ctrl +
    // F11 in the field.
    for (const auto& c : cases) {
        auto dialog = Open();
        // A combination typed first: OK keeps it, cancel drops it.
        TypeCombination(*dialog, XK_F11, {XK_Control_L});
        ASSERT_EQ(dialog->hotkey_edit().get_text(), "Ctrl + F11") << c.key;
        TypeCombination(*dialog, c.key, c.mods);
        EXPECT_FALSE(dialog->get_visible()) << c.key;
        EXPECT_EQ(dialog->result(), c.result) << c.key;
        EXPECT_EQ(dialog->hotkey_edit().get_text(), "Ctrl + F11") << c.key;
        if (c.result == CBosskey::kOk) {
            // After OK the host reports this value and this name for Ctrl + F11.
            EXPECT_EQ(launcher->boss_key_host().boss_key(), 2 * 65536 + 122) << c.key;
            EXPECT_EQ(launcher->boss_key_name(), "Ctrl + F11") << c.key;
            // Puts F10 (121) back so that the next case starts from the same key; a cancelled case
            // leaves 121 in place, as the else branch checks.
            ASSERT_TRUE(launcher->boss_key_host().ReplaceBossKey(121, "F10"));
        } else {
            EXPECT_EQ(launcher->boss_key_host().boss_key(), 121) << c.key;
        }
    }
}

TEST_F(Bosskey, NewCombinationIsRegisteredAtOnceAndOnlyInMemory) {
    auto dialog = Open();
    TypeCombination(*dialog, XK_F11, {XK_Control_L});
    EXPECT_EQ(dialog->hotkey_edit().get_text(), "Ctrl + F11");
    // (260, 80) lies on the OK button, near the point where the hover test saw OK turn hot.
    ClickIn(*dialog, 260, 80);
    EXPECT_FALSE(dialog->get_visible());
    EXPECT_EQ(dialog->result(), CBosskey::kOk);
    EXPECT_EQ(launcher->boss_key_host().boss_key(), 2 * 65536 + 122);
    EXPECT_EQ(launcher->boss_key_name(), "Ctrl + F11");
    EXPECT_EQ(ReadFile(dir.File("static.ini")), kIni);

    launcher->show();
    PumpUntil([&] { return launcher->get_mapped(); });
    // F10 must no longer hide the launcher; the marker makes sure the key has been handled before
    // visibility is checked.
    XKey(XK_F10);
    ASSERT_TRUE(XMarker(*launcher));
    EXPECT_TRUE(launcher->get_visible());
    XKey(XK_F11, {XK_Control_L});
    EXPECT_TRUE(PumpUntil([&] { return !launcher->get_visible(); }));
}

TEST_F(Bosskey, UnchangedKeyClosesWithoutTouchingTheRegistration) {
    // F10 is held by another program, so the launcher could not take it: OK
    // with the same key must not try again (a try would fail and say so).
    launcher->boss_key_host().ReplaceBossKey(-1, "无");
    auto other = std::make_unique<OtherClientGrab>(XK_F10, std::vector<unsigned long>{});
    ASSERT_FALSE(launcher->boss_key_host().ReplaceBossKey(121, "F10"));
    auto dialog = Open();
    // Collects the message boxes the dialog asks for, so the test can count them and read their
    // text.
    MessageBoxScript boxes;
    // The field still shows F10, so OnOk sees no change: it closes with kOk, asks no message box
    // and leaves boss_key at 121 although the key is not held.
    dialog->OnOk();
    EXPECT_TRUE(boxes.asked().empty());
    EXPECT_FALSE(dialog->get_visible());
    EXPECT_EQ(dialog->result(), CBosskey::kOk);
    // With the other program gone, nobody holds the key: not the launcher.
    other.reset();
    EXPECT_FALSE(KeyHeldByAClient(XK_F10));
    EXPECT_EQ(launcher->boss_key_host().boss_key(), 121);
}

TEST_F(Bosskey, KeyHeldByAnotherClientReportsAndStaysOpen) {
    auto dialog = Open();
    TypeCombination(*dialog, XK_F12, {XK_Control_L});
    ASSERT_EQ(dialog->hotkey_edit().get_text(), "Ctrl + F12");
    // Taken by another program between typing and OK (while it holds the key,
    // the key does not reach the field at all).
    OtherClientGrab other(XK_F12, {XK_Control_L});
    MessageBoxScript boxes;
    ClickIn(*dialog, 260, 80);
    // Exactly one box is asked for, the dialog stays open, and the host keeps reporting 121 and
    // F10.
    ASSERT_EQ(boxes.asked().size(), 1u);
    EXPECT_EQ(boxes.asked()[0].text, "注册热键失败");
    EXPECT_TRUE(dialog->get_visible());
    EXPECT_EQ(launcher->boss_key_host().boss_key(), 121);
    EXPECT_EQ(launcher->boss_key_name(), "F10");
    // The old key was let go before the new one was refused.
    EXPECT_FALSE(KeyHeldByAClient(XK_F10));
}

TEST_F(Bosskey, OpenReturnsAtOnceAndTheAnswerComesWhenTheDialogCloses) {
    // Built directly rather than through the Open helper, so that the callback form of Open is
    // what gets tested.
    CBosskey dialog(opener, launcher->boss_key_host());
    std::vector<CBosskey::Result> closed;
    // Open returns before any answer: the callback has not run while the dialog is mapped, and
    // runs once when OnOk closes it.
    dialog.Open([&](CBosskey::Result result) { closed.push_back(result); });
    EXPECT_TRUE(dialog.is_open());
    ASSERT_TRUE(PumpUntil([&] { return dialog.get_mapped(); }));
    EXPECT_TRUE(closed.empty());
    dialog.OnOk();
    EXPECT_EQ(closed, std::vector<CBosskey::Result>{CBosskey::kOk});
    EXPECT_FALSE(dialog.is_open());
    EXPECT_FALSE(dialog.get_visible());
    // A second close tells nothing more.
    dialog.OnCancel();
    EXPECT_EQ(closed.size(), 1u);
}

}  // namespace
}  // namespace zelvane
