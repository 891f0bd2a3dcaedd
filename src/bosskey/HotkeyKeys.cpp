/*
 * Translates between the Windows form of a hotkey (a virtual-key code with hotkey-control flags or
 * RegisterHotKey modifiers) and X11 keysyms and modifier masks, and builds the text the key field
 * shows. Digits, letters and F1 to F24 are worked out from code ranges; every other key goes
 * through kKeys, which both directions and the naming share. kAliases is read only on the way from
 * keysym to virtual key, so a keysym reported under Shift or with Num Lock off still lands on its
 * base key. The functions hold no state and need no order of calls.
 */
#include "bosskey/HotkeyKeys.h"

#include <X11/X.h>
#include <X11/keysym.h>

#include <array>
#include <string_view>

namespace zelvane {
namespace {

// One row of kKeys; every lookup scans the table in order and takes the first match.
struct KeyEntry {
    int vk;
    uint32_t keysym;
    std::string_view name;
};

// Windows virtual-key codes with their X keysyms and the names the Windows
// hotkey control shows. Letters, digits and function keys are generated below.
constexpr KeyEntry kKeys[] = {
    {0x08, XK_BackSpace, "Backspace"},
    {0x09, XK_Tab, "Tab"},
    {0x0C, XK_Clear, "Clear"},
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
    {0x2F, XK_Help, "Help"},
    {0x60, XK_KP_0, "Num 0"},
    {0x61, XK_KP_1, "Num 1"},
    {0x62, XK_KP_2, "Num 2"},
    {0x63, XK_KP_3, "Num 3"},
    {0x64, XK_KP_4, "Num 4"},
    {0x65, XK_KP_5, "Num 5"},
    {0x66, XK_KP_6, "Num 6"},
    {0x67, XK_KP_7, "Num 7"},
    {0x68, XK_KP_8, "Num 8"},
    {0x69, XK_KP_9, "Num 9"},
    {0x6A, XK_KP_Multiply, "Num *"},
    {0x6B, XK_KP_Add, "Num +"},
    {0x6C, XK_KP_Separator, "Num ,"},
    {0x6D, XK_KP_Subtract, "Num -"},
    {0x6E, XK_KP_Decimal, "Num Del"},
    {0x6F, XK_KP_Divide, "Num /"},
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

// Keysyms that a key event can report for a key of the table under another
// keyboard state (shift, Num Lock off), with the virtual key they stand for.
constexpr std::pair<uint32_t, int> kAliases[] = {
    {XK_KP_Insert, 0x2D},  {XK_KP_Delete, 0x2E},  {XK_KP_End, 0x23},       {XK_KP_Down, 0x28},
    {XK_KP_Next, 0x22},    {XK_KP_Left, 0x25},    {XK_KP_Begin, 0x0C},     {XK_KP_Right, 0x27},
    {XK_KP_Home, 0x24},    {XK_KP_Up, 0x26},      {XK_KP_Prior, 0x21},     {XK_KP_Enter, 0x0D},
    {XK_KP_Space, 0x20},   {XK_KP_Tab, 0x09},     {XK_ISO_Left_Tab, 0x09}, {XK_colon, 0xBA},
    {XK_plus, 0xBB},       {XK_less, 0xBC},       {XK_underscore, 0xBD},   {XK_greater, 0xBE},
    {XK_question, 0xBF},   {XK_asciitilde, 0xC0}, {XK_braceleft, 0xDB},    {XK_bar, 0xDC},
    {XK_braceright, 0xDD}, {XK_quotedbl, 0xDE},   {XK_exclam, '1'},        {XK_at, '2'},
    {XK_numbersign, '3'},  {XK_dollar, '4'},      {XK_percent, '5'},       {XK_asciicircum, '6'},
    {XK_ampersand, '7'},   {XK_asterisk, '8'},    {XK_parenleft, '9'},     {XK_parenright, '0'},
};

}  // namespace

// Shift and Alt swap bit positions between the two forms: flags 5 (Shift+Alt) give 4|1 = 5, flags
// 3 (Shift+Control) give 4|2 = 6.
int HotkeyFlagsToModifiers(int flags) {
    int mods = 0;
    if (flags & kHotkeyShift) mods |= kModShift;
    if (flags & kHotkeyControl) mods |= kModControl;
    if (flags & kHotkeyAlt) mods |= kModAlt;
    return mods;
}

// Only these three bits count, so the mask never holds a lock modifier.
unsigned ModifiersToXMask(int modifiers) {
    unsigned mask = 0;
    if (modifiers & kModShift) mask |= ShiftMask;
    if (modifiers & kModControl) mask |= ControlMask;
    if (modifiers & kModAlt) mask |= Mod1Mask;
    return mask;
}

// Lock bits and other modifiers (Mod2 for Num Lock, Super) are ignored: ShiftMask|Mod2Mask gives
// flags 1.
int XMaskToHotkeyFlags(unsigned state) {
    int flags = 0;
    if (state & ShiftMask) flags |= kHotkeyShift;
    if (state & ControlMask) flags |= kHotkeyControl;
    if (state & Mod1Mask) flags |= kHotkeyAlt;
    return flags;
}

std::optional<uint32_t> VirtualKeyToKeysym(int vk) {
    // Digit and letter codes are their ASCII characters: vk '7' gives XK_7.
    if (vk >= '0' && vk <= '9') return XK_0 + (vk - '0');
    // Letters map to the lowercase keysym.
    if (vk >= 'A' && vk <= 'Z') return XK_a + (vk - 'A');
    // 0x70 is F1, so vk 0x79 (121) gives XK_F1 + 9, F10.
    if (vk >= 0x70 && vk <= 0x87) return XK_F1 + (vk - 0x70);
    for (const KeyEntry& k : kKeys) {
        if (k.vk == vk) return k.keysym;
    }
    return std::nullopt;
}

std::optional<int> KeysymToVirtualKey(uint32_t keysym) {
    // Digits first, then both letter cases, since Shift or Caps Lock can make an event report the
    // uppercase keysym.
    if (keysym >= XK_0 && keysym <= XK_9) return '0' + static_cast<int>(keysym - XK_0);
    if (keysym >= XK_a && keysym <= XK_z) return 'A' + static_cast<int>(keysym - XK_a);
    if (keysym >= XK_A && keysym <= XK_Z) return 'A' + static_cast<int>(keysym - XK_A);
    // XK_F24 gives 0x70 + 23 = 0x87, the last code the range on the other direction accepts.
    if (keysym >= XK_F1 && keysym <= XK_F24) return 0x70 + static_cast<int>(keysym - XK_F1);
    // The table comes before the aliases, so a keysym in both gets the table's code.
    for (const KeyEntry& k : kKeys) {
        if (k.keysym == keysym) return k.vk;
    }
    for (const auto& [sym, vk] : kAliases) {
        if (sym == keysym) return vk;
    }
    return std::nullopt;
}

// Prefixes always come in the order Ctrl, Shift, Alt whatever the bits: flags 3 with vk 0x79 give
// "Ctrl + Shift + F10".
std::string HotkeyDisplayName(int flags, int vk) {
    std::string name;
    if (flags & kHotkeyControl) name += "Ctrl + ";
    if (flags & kHotkeyShift) name += "Shift + ";
    if (flags & kHotkeyAlt) name += "Alt + ";
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) {
        name.push_back(static_cast<char>(vk));
        return name;
    }
    if (vk >= 0x70 && vk <= 0x87) {
        // vk 0x79 gives 0x79 - 0x70 + 1 = 10, "F10".
        name.append("F").append(std::to_string(vk - 0x70 + 1));
        return name;
    }
    for (const KeyEntry& k : kKeys) {
        if (k.vk == vk) return name.append(k.name);
    }
    // A code with no name keeps only the prefix, e.g. "Ctrl + " for vk 0 with flags 2, which is
    // how the key field shows modifiers still held; with no flags either the result is "无".
    return name.empty() ? "无" : name;
}

}  // namespace zelvane
