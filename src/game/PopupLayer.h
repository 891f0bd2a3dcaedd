#pragma once

#include <gtkmm/container.h>
#include <gtkmm/socket.h>

#include <functional>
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
    // Adds a pop-up at `place`, in the layer's coordinates. The layer is the
    // game window's whole content: a pop-up is shown where all of it can be
    // reached, below the title bar and inside the frame, however the window
    // is sized (FitPopupPlace).
    // With kUntilMapped, the player is waiting for it until it is first
    // shown. With kUntilArrived, until `arrived`: a web page is drawn only
    // once its widget is shown, and is there for the player only once it has
    // painted. Either counts as coming until removed.
    enum class Wait { kNone, kUntilMapped, kUntilArrived };
    void put(Gtk::Widget& popup, const SkinRect& place, Wait wait);
    // The pop-up has something to show.
    void arrived(Gtk::Widget& popup);
    void move(Gtk::Widget& popup, const SkinRect& place);
    // Where a pop-up is shown; empty for a widget that is none.
    SkinRect place_of(const Gtk::Widget& popup) const;
    // Whether a pop-up the player asked for is still coming.
    bool awaiting() const;
    // Runs when that changes.
    void set_on_awaiting(std::function<void(bool)> on_awaiting) {
        m_onAwaiting = std::move(on_awaiting);
    }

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
        // Where the last allocation put it.
        SkinRect shown;
        Wait wait;
        sigc::connection realized, mapped;
    };
    static void StackOnTop(Gtk::Widget& popup);
    // The game view's socket, somewhere under the base.
    static Gtk::Socket* SocketIn(Gtk::Widget& widget);
    void OnMapped(Gtk::Widget& popup);
    void TellAwaiting(bool before);

    std::function<void(bool)> m_onAwaiting;
    Gtk::Widget* m_base = nullptr;
    std::vector<Popup> m_popups;
};

}  // namespace zelvane
