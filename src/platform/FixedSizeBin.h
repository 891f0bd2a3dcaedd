#pragma once

#include <gtkmm/eventbox.h>

namespace zelvane {

// A container that asks for exactly its given size, whatever its child would
// like, and gives the child all of it. Web views ask for the size of their
// page, which must not stretch the skinned window they sit in.
class FixedSizeBin : public Gtk::EventBox {
public:
    FixedSizeBin(int width, int height) : width_(width), height_(height) {}
    void set_fixed_size(int width, int height) {
        width_ = width;
        height_ = height;
        queue_resize();
    }

protected:
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        minimum = natural = width_;
    }
    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        minimum = natural = height_;
    }
    void get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const override {
        minimum = natural = height_;
    }
    void get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const override {
        minimum = natural = width_;
    }

private:
    int width_;
    int height_;
};

}  // namespace zelvane
