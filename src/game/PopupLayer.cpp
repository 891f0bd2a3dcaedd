#include "game/PopupLayer.h"

#include <gdkmm/window.h>
#include <gtkmm/window.h>

#include <algorithm>

#include "hostshare/GameFrame.h"

namespace zelvane {

PopupLayer::PopupLayer() {
    set_has_window(false);
    set_redraw_on_allocate(false);
}

PopupLayer::~PopupLayer() {
    for (Popup& p : m_popups) {
        p.realized.disconnect();
        p.mapped.disconnect();
        p.widget->unparent();
    }
    if (m_base) m_base->unparent();
}

void PopupLayer::set_base(Gtk::Widget& base) {
    if (m_base) return;
    m_base = &base;
    base.set_parent(*this);
}

void PopupLayer::on_add(Gtk::Widget* child) {
    if (child) set_base(*child);
}

void PopupLayer::put(Gtk::Widget& popup, const SkinRect& place, Wait wait) {
    if (&popup == m_base || popup.get_parent()) return;
    const bool before = awaiting();
    if (!popup.get_has_window()) {
        g_warning("PopupLayer: a pop-up without a window of its own lies under the game view");
    }
    if (wait == Wait::kUntilMapped && popup.get_visible()) wait = Wait::kNone;
    Popup p{&popup, place, {}, wait, {}, {}};
    // A window of the toolkit's own is drawn inside its parent's X window,
    // under every X child of it such as the game view: the pop-up gets a real
    // one, created above the game view, and is raised again whenever shown.
    p.realized = popup.signal_realize().connect(
        [&popup] {
            if (auto window = popup.get_window()) window->ensure_native();
        },
        true);
    p.mapped = popup.signal_map().connect([this, &popup] { OnMapped(popup); }, true);
    m_popups.push_back(std::move(p));
    popup.set_parent(*this);
    queue_resize();
    TellAwaiting(before);
}

void PopupLayer::OnMapped(Gtk::Widget& popup) {
    StackOnTop(popup);
    const bool before = awaiting();
    for (Popup& p : m_popups) {
        if (p.widget == &popup && p.wait == Wait::kUntilMapped) p.wait = Wait::kNone;
    }
    TellAwaiting(before);
}

void PopupLayer::arrived(Gtk::Widget& popup) {
    const bool before = awaiting();
    for (Popup& p : m_popups) {
        if (p.widget == &popup) p.wait = Wait::kNone;
    }
    TellAwaiting(before);
}

bool PopupLayer::awaiting() const {
    return std::any_of(m_popups.begin(), m_popups.end(),
                       [](const Popup& p) { return p.wait != Wait::kNone; });
}

void PopupLayer::TellAwaiting(bool before) {
    if (awaiting() != before && m_onAwaiting) m_onAwaiting(!before);
}

void PopupLayer::move(Gtk::Widget& popup, const SkinRect& place) {
    for (Popup& p : m_popups) {
        if (p.widget != &popup) continue;
        p.place = place;
        p.shown = {};
        queue_resize();
        return;
    }
}

SkinRect PopupLayer::place_of(const Gtk::Widget& popup) const {
    for (const Popup& p : m_popups) {
        if (p.widget == &popup) return p.shown.empty() ? p.place : p.shown;
    }
    return {};
}

void PopupLayer::StackOnTop(Gtk::Widget& popup) {
    if (auto window = popup.get_window(); window && popup.get_has_window()) {
        window->ensure_native();
        window->raise();
    }
}

void PopupLayer::forall_vfunc(gboolean, GtkCallback callback, gpointer data) {
    // The base first: what is mapped later lies higher. A callback may remove
    // the child it is given.
    if (m_base) callback(m_base->gobj(), data);
    std::vector<Gtk::Widget*> popups;
    for (const Popup& p : m_popups) popups.push_back(p.widget);
    for (Gtk::Widget* w : popups) callback(w->gobj(), data);
}

void PopupLayer::on_remove(Gtk::Widget* child) {
    if (!child) return;
    if (child == m_base) {
        const bool was_visible = child->get_visible();
        child->unparent();
        m_base = nullptr;
        if (was_visible) queue_resize();
        return;
    }
    auto it = std::find_if(m_popups.begin(), m_popups.end(),
                           [child](const Popup& p) { return p.widget == child; });
    if (it == m_popups.end()) return;
    const bool before = awaiting();
    it->realized.disconnect();
    it->mapped.disconnect();
    m_popups.erase(it);
    // Left to the toolkit, a window whose focused pop-up goes keeps no focus
    // at all: the player's keys, an input method's too, reach neither the
    // game page nor anything else until a click. The game page gets them
    // back, at the control it had (XEmbed's FOCUS_CURRENT).
    auto* top = dynamic_cast<Gtk::Window*>(get_toplevel());
    Gtk::Widget* focus = top ? top->get_focus() : nullptr;
    const bool had_focus = focus && (focus == child || focus->is_ancestor(*child));
    child->unparent();
    if (Gtk::Socket* socket = had_focus && m_base ? SocketIn(*m_base) : nullptr) {
        // As the socket takes the focus when its plug asks for it: it never
        // takes it otherwise, so that a tab never stops at it.
        socket->set_can_focus(true);
        socket->grab_focus();
        socket->set_can_focus(false);
    }
    TellAwaiting(before);
}

Gtk::Socket* PopupLayer::SocketIn(Gtk::Widget& widget) {
    if (auto* socket = dynamic_cast<Gtk::Socket*>(&widget)) return socket;
    auto* container = dynamic_cast<Gtk::Container*>(&widget);
    if (!container) return nullptr;
    for (Gtk::Widget* child : container->get_children()) {
        if (Gtk::Socket* socket = SocketIn(*child)) return socket;
    }
    return nullptr;
}

// The layer asks for no room: neither the game page nor a pop-up sets the
// smallest size the player can give the window.
void PopupLayer::get_preferred_width_vfunc(int& minimum, int& natural) const {
    minimum = natural = 0;
}
void PopupLayer::get_preferred_height_vfunc(int& minimum, int& natural) const {
    minimum = natural = 0;
}
void PopupLayer::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
    minimum = natural = 0;
}
void PopupLayer::get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const {
    minimum = natural = 0;
}

void PopupLayer::on_size_allocate(Gtk::Allocation& allocation) {
    set_allocation(allocation);
    // The toolkit wants every child asked before it is placed.
    int minimum = 0, natural = 0;
    if (m_base && m_base->get_visible()) {
        m_base->get_preferred_width(minimum, natural);
        m_base->get_preferred_height(minimum, natural);
        m_base->size_allocate(allocation);
    }
    for (Popup& p : m_popups) {
        if (!p.widget->get_visible()) continue;
        p.widget->get_preferred_width(minimum, natural);
        p.widget->get_preferred_height(minimum, natural);
        p.shown = FitPopupPlace(p.place, allocation.get_width(), allocation.get_height());
        Gtk::Allocation place(allocation.get_x() + p.shown.left, allocation.get_y() + p.shown.top,
                              std::max(p.shown.width(), 1), std::max(p.shown.height(), 1));
        p.widget->size_allocate(place);
        // Above the game view again, should it have been mapped anew since.
        if (p.widget->get_mapped()) StackOnTop(*p.widget);
    }
}

}  // namespace zelvane
