// The picture floor for start-up measurements: a gtkmm window of the
// launcher's size, centred, that decodes the launcher's face from its PNG and
// paints it. Against the one-colour floor it shows what the picture alone
// costs; a skinned launcher cannot do less than this without decoding ahead.
//   floor-picture FACE.png
#include <cairomm/surface.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

class PictureWindow : public Gtk::Window {
public:
    explicit PictureWindow(Cairo::RefPtr<Cairo::ImageSurface> face) : m_face(std::move(face)) {}

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        cr->set_source(m_face, 0, 0);
        cr->paint();
        return true;
    }

private:
    Cairo::RefPtr<Cairo::ImageSurface> m_face;
};

int main(int argc, char** argv) {
    if (argc < 2 || !gtk_init_check(nullptr, nullptr)) return 1;
    Gtk::Main::init_gtkmm_internals();
    auto face = Cairo::ImageSurface::create_from_png(argv[1]);
    PictureWindow window(face);
    window.set_decorated(false);
    window.set_app_paintable(true);
    window.set_default_size(face->get_width(), face->get_height());
    window.set_position(Gtk::WIN_POS_CENTER);
    window.signal_delete_event().connect([](GdkEventAny*) {
        gtk_main_quit();
        return true;
    });
    window.show();
    gtk_main();
    return 0;
}
