#pragma once

#include <gio/gio.h>

extern "C" {
GResource* zelvane_skin_get_resource(void);
void zelvane_skin_register_resource(void);
}

namespace zelvane {

// The bundle of pictures and font aliases compiled into the program. It is set
// up on first use, so nothing depends on static constructors of a library.
inline GResource* SkinResource() {
    static GResource* resource = [] {
        zelvane_skin_register_resource();
        return zelvane_skin_get_resource();
    }();
    return resource;
}

}  // namespace zelvane
