#pragma once

#include <gdkmm/pixbuf.h>

#include "skin/SkinImage.h"

namespace zelvane {

// A skin picture as the toolkit takes it for a window's icon; null when the
// picture did not decode.
inline Glib::RefPtr<Gdk::Pixbuf> SkinPixbuf(const SkinImage* image) {
    if (!image || !image->decoded()) return {};
    return Gdk::Pixbuf::create(image->surface(), 0, 0, image->surface()->get_width(),
                               image->surface()->get_height());
}

}  // namespace zelvane
