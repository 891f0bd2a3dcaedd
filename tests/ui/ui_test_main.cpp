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
    const int result = RUN_ALL_TESTS();
    // A run that picks its tests by name (the small-screen runs) would pass
    // with none at all once a test is renamed.
    if (result == 0 && !GTEST_FLAG_GET(list_tests) &&
        testing::UnitTest::GetInstance()->test_to_run_count() == 0) {
        std::fprintf(stderr, "no test matches the filter\n");
        return 1;
    }
    return result;
}
