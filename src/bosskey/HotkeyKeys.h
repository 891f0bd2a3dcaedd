#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zelvane {

// static.ini keeps the boss key as the Windows client packs it: hotkey-control
// modifier flags in bits 16 and up, a Windows virtual-key code in the low 16
// bits (121 = F10). These helpers translate between that form and X11.

inline constexpr int kHotkeyShift = 1;  // hotkey-control flags
inline constexpr int kHotkeyControl = 2;
inline constexpr int kHotkeyAlt = 4;

inline constexpr int kModAlt = 1;  // RegisterHotKey modifiers
inline constexpr int kModControl = 2;
inline constexpr int kModShift = 4;

struct PackedHotkey {
    int flags = 0;  // hotkey-control flags
    int vk = 0;     // virtual-key code
};

inline PackedHotkey UnpackHotkey(int value) {
    return {(value >> 16) & 0xFFFF, value & 0xFFFF};
}
inline int PackHotkey(int flags, int vk) {
    return flags * 65536 + vk;
}

// Shift 1 -> MOD_SHIFT 4, Control 2 -> MOD_CONTROL 2, Alt 4 -> MOD_ALT 1; other
// bits are dropped.
int HotkeyFlagsToModifiers(int flags);

// RegisterHotKey modifiers to the X11 modifier mask (ShiftMask, ControlMask,
// Mod1Mask).
unsigned ModifiersToXMask(int modifiers);
// The X11 modifier state of a key event to hotkey-control flags.
int XMaskToHotkeyFlags(unsigned state);

// The X keysym of a virtual-key code, or nothing when the key has none.
std::optional<uint32_t> VirtualKeyToKeysym(int vk);
// The virtual-key code of a keysym as a key event reports it, or nothing.
std::optional<int> KeysymToVirtualKey(uint32_t keysym);

// The text the hotkey control shows for a combination, e.g. "Ctrl + F10";
// "无" when there is no key.
std::string HotkeyDisplayName(int flags, int vk);

}  // namespace zelvane
