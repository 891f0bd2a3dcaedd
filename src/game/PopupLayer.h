#pragma once

#include <gtkmm/container.h>

#include <vector>

#include "skin/SkinRect.h"

namespace zelvane {

// The game window's content: the game view's area over all of it, and the
// pop-ups above it, each at its own place. The game view is another
// program's X window, which covers whatever the game window draws there; a
// pop-up is seen above it only as an X window of its own stacked higher. So
// every pop-up must be a widget with a window of its own (an event box): the
// layer makes that window a real X window and raises it over the game view
// whenever it is shown or placed. Being a child of the game window, it moves,
// hides and goes with it.
class PopupLayer : public Gtk::Container {
public:
    PopupLayer();
    ~PopupLayer() override;
    PopupLayer(const PopupLayer&) = delete;
    PopupLayer& operator=(const PopupLayer&) = delete;

    // The widget under the pop-ups, given the whole layer.
    void set_base(Gtk::Widget& base);
    // Adds a pop-up at `place`, in the layer's coordinates.
    void put(Gtk::Widget& popup, const SkinRect& place);
    void move(Gtk::Widget& popup, const SkinRect& place);
    // Where a pop-up is; empty for a widget that is none.
    SkinRect place_of(const Gtk::Widget& popup) const;

protected:
    GType child_type_vfunc() const override { return Gtk::Widget::get_type(); }
    void forall_vfunc(gboolean include_internals, GtkCallback callback, gpointer data) override;
    void on_add(Gtk::Widget* child) override;
    void on_remove(Gtk::Widget* child) override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const override;
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    struct Popup {
        Gtk::Widget* widget;
        SkinRect place;
        sigc::connection realized, mapped;
    };
    static void StackOnTop(Gtk::Widget& popup);

    Gtk::Widget* m_base = nullptr;
    std::vector<Popup> m_popups;
};

}  // namespace zelvane
