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

constexpr KeyRow kKeyRows[] = {
    {0x08, XK_BackSpace, "Backspace"},
    {0x09, XK_Tab, "Tab"},
    {0x0D, XK_Return, "Enter"},
    {0x13, XK_Pause, "Pause"},
    {0x14, XK_Caps_Lock, "Caps Lock"},
    {0x1B, XK_Escape, "Esc"},
    {0x20, XK_space, "Space"},
    {0x21, XK_Prior, "Page Up"},
    {0x22, XK_Next, "Page Down"},
    {0x23, XK_End, "End"},
    {0x24, XK_Home, "Home"},
    {0x25, XK_Left, "Left"},
    {0x26, XK_Up, "Up"},
    {0x27, XK_Right, "Right"},
    {0x28, XK_Down, "Down"},
    {0x2C, XK_Print, "Print Screen"},
    {0x2D, XK_Insert, "Insert"},
    {0x2E, XK_Delete, "Delete"},
    {'0', XK_0, "0"},
    {'9', XK_9, "9"},
    {'A', XK_a, "A"},
    {'Q', XK_q, "Q"},
    {'Z', XK_z, "Z"},
    {0x60, XK_KP_0, "Num 0"},
    {0x69, XK_KP_9, "Num 9"},
    {0x6A, XK_KP_Multiply, "Num *"},
    {0x6B, XK_KP_Add, "Num +"},
    {0x6D, XK_KP_Subtract, "Num -"},
    {0x6E, XK_KP_Decimal, "Num Del"},
    {0x6F, XK_KP_Divide, "Num /"},
    {0x70, XK_F1, "F1"},
    {0x79, XK_F10, "F10"},
    {0x7B, XK_F12, "F12"},
    {0x87, XK_F24, "F24"},
    {0x90, XK_Num_Lock, "Num Lock"},
    {0x91, XK_Scroll_Lock, "Scroll Lock"},
    {0xBA, XK_semicolon, ";"},
    {0xBB, XK_equal, "="},
    {0xBC, XK_comma, ","},
    {0xBD, XK_minus, "-"},
    {0xBE, XK_period, "."},
    {0xBF, XK_slash, "/"},
    {0xC0, XK_grave, "`"},
    {0xDB, XK_bracketleft, "["},
    {0xDC, XK_backslash, "\\"},
    {0xDD, XK_bracketright, "]"},
    {0xDE, XK_apostrophe, "'"},
};

TEST(HotkeyKeys, VirtualKeysToKeysymsAndBack) {
    for (const KeyRow& row : kKeyRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(VirtualKeyToKeysym(row.vk), row.keysym);
        EXPECT_EQ(KeysymToVirtualKey(row.keysym), row.vk);
        EXPECT_EQ(HotkeyDisplayName(0, row.vk), row.name);
    }
}

// A key event reports the keysym of the keyboard's state: Shift, Caps Lock or
// Num Lock off give another keysym for the same key.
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
