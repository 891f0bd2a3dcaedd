#include <gtest/gtest.h>

#include "bosskey/HotkeyKeys.h"

// Last: X.h defines names such as None that other headers use.
#include <X11/X.h>
#include <X11/keysym.h>

namespace zelvane {
namespace {

// Virtual-key codes as the Windows headers define them, the X keysym of the
// same key on a US keyboard, and the name the Windows hotkey control shows.
struct KeyRow {
    int vk;
    uint32_t keysym;
    const char* name;
};

// Anchors: one of each kind of key, with the name the player sees.
constexpr KeyRow kKeyRows[] = {
    {0x08, XK_BackSpace, "Backspace"},
    {0x21, XK_Prior, "Page Up"},
    {'0', XK_0, "0"},
    {'A', XK_a, "A"},
    {0x60, XK_KP_0, "Num 0"},
    {0x6E, XK_KP_Decimal, "Num Del"},
    {0x79, XK_F10, "F10"},
    {0x87, XK_F24, "F24"},
    {0xBA, XK_semicolon, ";"},
    {0xDC, XK_backslash, "\\"},
};

TEST(HotkeyKeys, AnchorsMapToTheirKeysymsAndNames) {
    for (const KeyRow& row : kKeyRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(VirtualKeyToKeysym(row.vk), row.keysym);
        EXPECT_EQ(KeysymToVirtualKey(row.keysym), row.vk);
        EXPECT_EQ(HotkeyDisplayName(0, row.vk), row.name);
    }
}

// Every key the table knows comes back as itself, and has a name.
TEST(HotkeyKeys, EveryKnownKeyRoundTrips) {
    int known = 0;
    for (int vk = 0; vk < 256; ++vk) {
        const std::optional<uint32_t> keysym = VirtualKeyToKeysym(vk);
        if (!keysym) continue;
        ++known;
        SCOPED_TRACE(vk);
        EXPECT_EQ(KeysymToVirtualKey(*keysym), vk);
        EXPECT_FALSE(HotkeyDisplayName(0, vk).empty());
    }
    // Letters, digits, the function keys and the keypad at least.
    EXPECT_GE(known, 26 + 10 + 24 + 10);
}

TEST(HotkeyKeys, KeysymsOfOtherKeyboardStatesNameTheSameKey) {
    const std::pair<uint32_t, int> cases[] = {
        {XK_Q, 'Q'},           {XK_exclam, '1'},      {XK_parenright, '0'},    {XK_colon, 0xBA},
        {XK_plus, 0xBB},       {XK_less, 0xBC},       {XK_underscore, 0xBD},   {XK_greater, 0xBE},
        {XK_question, 0xBF},   {XK_asciitilde, 0xC0}, {XK_braceleft, 0xDB},    {XK_bar, 0xDC},
        {XK_braceright, 0xDD}, {XK_quotedbl, 0xDE},   {XK_ISO_Left_Tab, 0x09}, {XK_KP_Enter, 0x0D},
        {XK_KP_Home, 0x24},    {XK_KP_Prior, 0x21},   {XK_KP_Insert, 0x2D},    {XK_KP_Delete, 0x2E},
    };
    for (const auto& [keysym, vk] : cases) EXPECT_EQ(KeysymToVirtualKey(keysym), vk) << keysym;

    // Modifiers alone and codes Windows leaves unassigned are no hotkey.
    const uint32_t modifiers[] = {XK_Shift_L, XK_Control_R, XK_Alt_L, XK_ISO_Level3_Shift, 0};
    for (uint32_t keysym : modifiers) {
        EXPECT_FALSE(KeysymToVirtualKey(keysym).has_value()) << keysym;
    }
    for (int vk : {0x00, 0x07, 0x10, 0x11, 0x12, 0x3A, 0x88, 0xFF, 0xFFFF}) {
        EXPECT_FALSE(VirtualKeyToKeysym(vk).has_value()) << vk;
    }
}

// The packed value keeps the hotkey control's flags (Shift 1, Control 2,
// Alt 4, extended key 8); RegisterHotKey takes them in another order (Alt 1,
// Control 2, Shift 4), and the X grab as modifier masks.
TEST(HotkeyKeys, PackedFlagsToGrabModifiersAndBack) {
    struct {
        int flags;
        int modifiers;
        unsigned x_mask;
    } cases[] = {
        {0, 0, 0},
        {1, 4, ShiftMask},
        {2, 2, ControlMask},
        {4, 1, Mod1Mask},
        {8, 0, 0},
        {1 | 4, 4 | 1, ShiftMask | Mod1Mask},
        {1 | 2 | 4 | 8, 7, ShiftMask | ControlMask | Mod1Mask},
        {0x10 | 0x80, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(HotkeyFlagsToModifiers(c.flags), c.modifiers);
        EXPECT_EQ(ModifiersToXMask(c.modifiers), c.x_mask);
        EXPECT_EQ(XMaskToHotkeyFlags(c.x_mask), c.flags & 7);
    }
    // Lock keys, AltGr and the Super key in a key event's state are no flags.
    EXPECT_EQ(XMaskToHotkeyFlags(LockMask | Mod2Mask | Mod3Mask | Mod4Mask | Mod5Mask), 0);
    EXPECT_EQ(XMaskToHotkeyFlags(ShiftMask | Mod2Mask | Mod5Mask), 1);
}

TEST(HotkeyKeys, PackedValuesAndTheirNames) {
    struct {
        int value;
        int flags;
        int vk;
        unsigned x_mask;
        uint32_t keysym;
        const char* name;
    } cases[] = {
        {121, 0, 0x79, 0, XK_F10, "F10"},
        {2 * 65536 + 121, 2, 0x79, ControlMask, XK_F10, "Ctrl + F10"},
        {4 * 65536 + 81, 4, 'Q', Mod1Mask, XK_q, "Alt + Q"},
        {1 * 65536 + '1', 1, '1', ShiftMask, XK_1, "Shift + 1"},
        {7 * 65536 + 121, 7, 0x79, ShiftMask | ControlMask | Mod1Mask, XK_F10,
         "Ctrl + Shift + Alt + F10"},
        {(2 | 8) * 65536 + 0x21, 2 | 8, 0x21, ControlMask, XK_Prior, "Ctrl + Page Up"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PackHotkey(c.flags, c.vk), c.value);
        PackedHotkey key = UnpackHotkey(c.value);
        EXPECT_EQ(key.flags, c.flags);
        EXPECT_EQ(key.vk, c.vk);
        EXPECT_EQ(ModifiersToXMask(HotkeyFlagsToModifiers(key.flags)), c.x_mask);
        EXPECT_EQ(VirtualKeyToKeysym(key.vk), c.keysym);
        EXPECT_EQ(HotkeyDisplayName(key.flags, key.vk), c.name);
    }
    EXPECT_EQ(PackHotkey(4, 81), 262225);
    // An empty hotkey control.
    EXPECT_EQ(HotkeyDisplayName(0, 0), "无");
}

}  // namespace
}  // namespace zelvane
