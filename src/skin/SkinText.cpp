#include "skin/SkinText.h"

#include <fontconfig/fontconfig.h>
#include <gio/gio.h>
#include <pango/pangocairo.h>

#include <mutex>

#include "base/GObjectPtr.h"
#include "skin/SkinResource.h"

namespace zelvane {

void LoadFontAliases() {
    static std::once_flag once;
    std::call_once(once, [] {
        GBytes* bytes =
            g_resource_lookup_data(SkinResource(), "/org/zelvane/fonts/zelvane-fonts.conf",
                                   G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
        if (!bytes) return;
        std::string conf(static_cast<const char*>(g_bytes_get_data(bytes, nullptr)),
                         g_bytes_get_size(bytes));
        g_bytes_unref(bytes);
        FcConfig* config = FcConfigGetCurrent();
        FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(conf.c_str()),
                                       FcTrue);
    });
}

bool FontFamilyResolves(std::string_view family) {
    LoadFontAliases();
    FcPattern* pattern = FcPatternCreate();
    std::string name(family);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    bool resolves = false;
    // The wanted family and its aliases are bound strongly; the generic
    // families that any unknown name falls back to are bound weakly. The
    // family resolves when the chosen font is one of the strong ones. A font
    // has a name in each language it was made for, and fontconfig lists first
    // the one for the user's language (Chinese for most of our players), so
    // every name of the chosen font is compared.
    FcChar8* chosen = nullptr;
    for (int n = 0;
         match && !resolves && FcPatternGetString(match, FC_FAMILY, n, &chosen) == FcResultMatch;
         ++n) {
        FcValue value;
        FcValueBinding binding;
        for (int i = 0;
             FcPatternGetWithBinding(pattern, FC_FAMILY, i, &value, &binding) == FcResultMatch;
             ++i) {
            if (binding == FcValueBindingWeak || value.type != FcTypeString) continue;
            if (FcStrCmpIgnoreCase(value.u.s, chosen) == 0) {
                resolves = true;
                break;
            }
        }
    }
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return resolves;
}

SkinFont PreferredUiFont(double pixels) {
    if (FontFamilyResolves(kFamilyYaHei)) return {std::string(kFamilyYaHei), pixels, false, false};
    return {std::string(kFamilySong), pixels + 1, false, true};
}

void DrawSkinText(const Cairo::RefPtr<Cairo::Context>& cr, const SkinFont& font,
                  std::string_view text, double x, double y, uint32_t argb, double width,
                  double height) {
    LoadFontAliases();
    cairo_t* c = cr->cobj();
    const auto held = GObjectPtr<PangoLayout>::Adopt(pango_cairo_create_layout(c));
    PangoLayout* layout = held.get();
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, font.family.c_str());
    pango_font_description_set_absolute_size(desc, font.pixels * PANGO_SCALE);
    pango_font_description_set_weight(desc, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout, desc);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));

    cairo_save(c);
    if (width > 0 && height > 0) {
        cairo_rectangle(c, x, y, width, height);
        cairo_clip(c);
    }
    cairo_set_source_rgba(c, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                          (argb & 0xFF) / 255.0, ((argb >> 24) & 0xFF) / 255.0);
    cairo_move_to(c, x, y);
    pango_cairo_show_layout(c, layout);
    cairo_restore(c);

    pango_font_description_free(desc);
}

}  // namespace zelvane
