#pragma once

#include <functional>
#include <string>
#include <vector>

#include "skin/SkinRect.h"

namespace Gtk {
class Widget;
}

namespace zelvane {

// One thing a skinned face draws as pixels that a screen reader must still
// find: a button with its name and its click, or a line of text.
struct SkinAccessibleItem {
    std::function<std::string()> name;
    // Where the face draws it, in the widget's coordinates; empty while it is
    // not drawn, which keeps it out of the accessibility tree.
    std::function<SkinRect()> rect;
    // What a mouse click on the button does; none makes the item a label.
    std::function<void()> click;
};

// A name that never changes, for the item table.
inline std::function<std::string()> SkinName(std::string name) {
    return [name = std::move(name)] { return name; };
}

// Gives a window or a drawing area that paints its own buttons accessible
// children for them over AT-SPI: push buttons with a "click" action and
// labels, placed where they are drawn. `name` names the widget itself (empty:
// the toolkit's name stays). Call it once, before the widget is shown. The
// tree follows what is drawn: names and the items shown are taken again with
// every frame. A click runs from the main loop, never inside the assistive
// tool's request, and never once the widget is gone.
void AttachSkinAccessible(Gtk::Widget& widget, const std::string& name,
                          std::vector<SkinAccessibleItem> items);

// Takes the items out of the tree again. The widget's owner calls it first
// thing in its destructor: the items read the owner's members, which go
// before the widget does, and removing a widget from its parent can make an
// assistive tool ask in between.
void DetachSkinAccessible(Gtk::Widget& widget);

}  // namespace zelvane
