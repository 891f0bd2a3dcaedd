// The floor for start-up measurements: the least a gtkmm program does to put a
// window of the launcher's size on screen, centred, with one colour painted.
#include <gtkmm/main.h>
#include <gtkmm/window.h>

class FloorWindow : public Gtk::Window {
protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        cr->set_source_rgb(0.1, 0.2, 0.5);
        cr->paint();
        return true;
    }
};

int main() {
    if (!gtk_init_check(nullptr, nullptr)) return 1;
    Gtk::Main::init_gtkmm_internals();
    FloorWindow window;
    window.set_decorated(false);
    window.set_app_paintable(true);
    window.set_default_size(1185, 749);
    window.set_position(Gtk::WIN_POS_CENTER);
    window.signal_delete_event().connect([](GdkEventAny*) {
        gtk_main_quit();
        return true;
    });
    window.show();
    gtk_main();
    return 0;
}
