#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include <cstdio>

#include "skin/SkinText.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "no display: run under tests/run-test.sh --display WxH\n");
        return 1;
    }
    Gtk::Main::init_gtkmm_internals();
    zelvane::LoadFontAliases();
    return RUN_ALL_TESTS();
}
