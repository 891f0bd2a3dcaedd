#pragma once

#include <gtkmm/eventbox.h>

namespace zelvane {

// A container that asks for exactly its given size, whatever its child would
// like, and gives the child all of it. Web views ask for the size of their
// page, which must not stretch the skinned window they sit in.
class FixedSizeBin : public Gtk::EventBox {
public:
    FixedSizeBin(int width, int height) : m_width(width), m_height(height) {}
    void set_fixed_size(int width, int height) {
        m_width = width;
        m_height = height;
        queue_resize();
    }

protected:
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        minimum = natural = m_width;
    }
    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        minimum = natural = m_height;
    }
    void get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const override {
        minimum = natural = m_height;
    }
    void get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const override {
        minimum = natural = m_width;
    }

private:
    int m_width;
    int m_height;
};

}  // namespace zelvane
