// Draws every skin picture as compiled into the program onto one contact sheet:
// id, size and the picture on a checkerboard, so the skin can be reviewed at a
// glance.
#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <cstdio>
#include <string>
#include <vector>

#include "skin/SkinImage.h"
#include "skin/SkinText.h"

using namespace zelvane;

namespace {

constexpr int kIds[] = {132, 134, 135, 136, 137, 138, 140, 142, 143, 144, 145, 146, 147,
                        148, 149, 150, 151, 152, 154, 155, 156, 157, 158, 159, 160};

void Checkerboard(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h) {
    constexpr int kCell = 8;
    cr->save();
    cr->rectangle(x, y, w, h);
    cr->clip();
    for (int cy = 0; cy * kCell < h; ++cy) {
        for (int cx = 0; cx * kCell < w; ++cx) {
            double shade = (cx + cy) % 2 ? 0.62 : 0.78;
            cr->set_source_rgb(shade, shade, shade);
            cr->rectangle(x + cx * kCell, y + cy * kCell, kCell, kCell);
            cr->fill();
        }
    }
    cr->restore();
}

}  // namespace

int main(int argc, char** argv) {
    // With "--scale 2" the sheet is drawn as a screen with a scale factor of
    // 2 shows the skin: twice the pixels each way, from the pictures made for it.
    int scale = 1;
    if (argc == 4 && std::string(argv[1]) == "--scale" &&
        (std::string(argv[2]) == "1" || std::string(argv[2]) == "2")) {
        scale = argv[2][0] - '0';
        argv += 2;
        argc -= 2;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: skin-sheet [--scale 1|2] OUTPUT.png\n");
        return 2;
    }
    SetSkinScale(scale);
    LoadFontAliases();
    struct Item {
        int id;
        std::unique_ptr<SkinImage> image;
    };
    std::vector<Item> items;
    for (int id : kIds) {
        Item item{id, nullptr};
        LoadSkinPng(id, item.image);
        items.push_back(std::move(item));
    }

    // Small pictures flow in rows; the large ones get rows of their own.
    constexpr int kSheetWidth = 1640, kPad = 16, kLabel = 22;
    struct Place {
        int x, y;
    };
    std::vector<Place> places;
    int x = kPad, y = kPad, row_height = 0;
    for (const Item& item : items) {
        int w = std::max(item.image ? item.image->width() : 60, 110);
        int h = (item.image ? item.image->height() : 20) + kLabel;
        if (x + w + kPad > kSheetWidth) {
            x = kPad;
            y += row_height + kPad;
            row_height = 0;
        }
        places.push_back({x, y});
        x += w + kPad;
        row_height = std::max(row_height, h);
    }
    const int sheet_height = y + row_height + kPad;

    auto sheet = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, kSheetWidth * scale,
                                             sheet_height * scale);
    cairo_surface_set_device_scale(sheet->cobj(), scale, scale);
    auto cr = Cairo::Context::create(sheet);
    cr->set_source_rgb(0.12, 0.13, 0.17);
    cr->paint();
    SkinFont font{"DejaVu Sans", 13, true, false};
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        const Place& p = places[i];
        std::string label = std::to_string(item.id) + "  ";
        if (!item.image) {
            label += "missing";
        } else if (item.image->scale() != scale) {
            label += "no picture at this scale";
        } else {
            label +=
                std::to_string(item.image->width()) + " x " + std::to_string(item.image->height());
        }
        DrawSkinText(cr, font, label, p.x, p.y, 0xFFF0D58A);
        if (!item.image) continue;
        const int top = p.y + kLabel;
        Checkerboard(cr, p.x, top, item.image->width(), item.image->height());
        DrawSkinImage(item.image.get(), cr,
                      {p.x, top, p.x + item.image->width(), top + item.image->height()});
    }
    sheet->write_to_png(argv[1]);
    return 0;
}
