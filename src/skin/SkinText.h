#pragma once

#include <cairomm/context.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace zelvane {

inline constexpr std::string_view kFamilyYaHei = "微软雅黑";
inline constexpr std::string_view kFamilySong = "宋体";

// Loads the client's font aliases (the Windows family names mapped onto the CJK
// fonts installed here) into the process's fontconfig configuration. The text
// functions below call it before their first use, so start-up does not pay for
// fontconfig until something draws text; later calls do nothing.
void LoadFontAliases();

// Whether `family` reaches an installed font by name or through an alias, as
// opposed to landing on fontconfig's generic fallback.
bool FontFamilyResolves(std::string_view family);

struct SkinFont {
    std::string family;
    double pixels = 12;  // em size in pixels
    bool bold = false;
    // Set when the preferred family was missing and the fallback was taken.
    bool fallback = false;
};

// The drawing convention of the dialogs: "微软雅黑" at `pixels`, or when that
// family is missing "宋体" one pixel larger with the fallback flag set, so the
// caller can move the text one pixel lower.
SkinFont PreferredUiFont(double pixels);

// Draws one line of text with its layout box's top-left at (x, y), in a colour
// given as 0xAARRGGBB. With `width` > 0 the text is clipped to the box.
void DrawSkinText(const Cairo::RefPtr<Cairo::Context>& cr, const SkinFont& font,
                  std::string_view text, double x, double y, uint32_t argb, double width = 0,
                  double height = 0);

}  // namespace zelvane
