// Decodes a skin PNG at build time into the pixels the program paints from:
// premultiplied ARGB32 in this machine's byte order, rows of width * 4 bytes,
// after a header the loader checks (SkinImage.cpp, kRawMagic). The decoder
// is the one the program would use at run time, so the pixels are the same.
//   skin-raw IN.png OUT.raw
#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: skin-raw IN.png OUT.raw\n");
        return 2;
    }
    cairo_surface_t* png = cairo_image_surface_create_from_png(argv[1]);
    if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "skin-raw: cannot decode %s\n", argv[1]);
        return 1;
    }
    // Whatever format the PNG decoded to, the raw pixels are ARGB32.
    const int width = cairo_image_surface_get_width(png);
    const int height = cairo_image_surface_get_height(png);
    cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(argb);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, png, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(argb);

    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out) {
        std::perror(argv[2]);
        return 1;
    }
    // Magic, then the size; 16 bytes, so the pixels after it keep the
    // alignment the resource gives the whole file.
    const char magic[8] = {'Z', 'S', 'R', 'A', 'W', '1', 0, 0};
    const uint32_t size[2] = {static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
    bool ok = std::fwrite(magic, sizeof magic, 1, out) == 1 &&
              std::fwrite(size, sizeof size, 1, out) == 1;
    const unsigned char* data = cairo_image_surface_get_data(argb);
    const int stride = cairo_image_surface_get_stride(argb);
    for (int y = 0; ok && y < height; ++y) {
        ok = std::fwrite(data + static_cast<size_t>(y) * static_cast<size_t>(stride), 4,
                         static_cast<size_t>(width), out) == static_cast<size_t>(width);
    }
    ok = std::fclose(out) == 0 && ok;
    cairo_surface_destroy(argb);
    cairo_surface_destroy(png);
    if (!ok) {
        std::fprintf(stderr, "skin-raw: cannot write %s\n", argv[2]);
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
