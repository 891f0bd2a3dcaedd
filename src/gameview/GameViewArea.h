#pragma once

#include <gtkmm/container.h>

#include <algorithm>

#include "hostshare/GameFrame.h"

namespace zelvane {

// The game window's content: holds the game view where the frame says it
// belongs, below the title bar and inside the frame, sized by the window's
// size alone. It asks for no room of its own, so whatever the embedded page
// would like never becomes the smallest size the player can give the window.
class GameViewArea : public Gtk::Container {
public:
    GameViewArea() {
        set_has_window(false);
        // The frame paints what lies around the view; nothing here to redraw.
        set_redraw_on_allocate(false);
    }
    ~GameViewArea() override {
        if (m_child) m_child->unparent();
    }
    GameViewArea(const GameViewArea&) = delete;
    GameViewArea& operator=(const GameViewArea&) = delete;

protected:
    GType child_type_vfunc() const override {
        return m_child ? G_TYPE_NONE : Gtk::Widget::get_type();
    }
    void forall_vfunc(gboolean, GtkCallback callback, gpointer data) override {
        if (m_child) callback(m_child->gobj(), data);
    }
    void on_add(Gtk::Widget* child) override {
        if (m_child || !child) return;
        m_child = child;
        m_child->set_parent(*this);
    }
    void on_remove(Gtk::Widget* child) override {
        if (!child || child != m_child) return;
        const bool was_visible = m_child->get_visible();
        m_child->unparent();
        m_child = nullptr;
        if (was_visible) queue_resize();
    }

    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        minimum = natural = 0;
    }
    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        minimum = natural = 0;
    }
    void get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const override {
        minimum = natural = 0;
    }
    void get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const override {
        minimum = natural = 0;
    }

    void on_size_allocate(Gtk::Allocation& allocation) override {
        set_allocation(allocation);
        if (!m_child || !m_child->get_visible()) return;
        // The toolkit wants a child asked before it is placed; the answer
        // does not change where it goes.
        int minimum = 0, natural = 0;
        m_child->get_preferred_width(minimum, natural);
        m_child->get_preferred_height(minimum, natural);
        const SkinRect view = GameViewRect(allocation.get_width(), allocation.get_height());
        Gtk::Allocation place(allocation.get_x() + view.left, allocation.get_y() + view.top,
                              std::max(view.width(), 1), std::max(view.height(), 1));
        m_child->size_allocate(place);
    }

private:
    Gtk::Widget* m_child = nullptr;
};

}  // namespace zelvane
