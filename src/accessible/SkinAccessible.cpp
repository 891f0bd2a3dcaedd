/*
 * Gives a self-painted window or drawing area one accessible child object per drawn item, listed
 * after the toolkit's own children of the widget's accessible. AttachSkinAccessible swaps the
 * widget class's accessible type for one of the two host types here and stores a SkinTable on the
 * widget as object data. The hosts find their items through that table, and each item finds its
 * entry through a back pointer and an index. Sync runs with every draw and whenever a tool asks
 * for a name or a child count: it rereads each item's name and rect and emits the matching
 * signals. Detach announces the removals and drops the table, and FreeTable then marks each item
 * object defunct, so an object a tool still holds gives empty answers.
 */
#include "accessible/SkinAccessible.h"

#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>
#include <gtkmm/widget.h>

#include "base/CallbackData.h"
#include "base/GObjectPtr.h"

namespace zelvane {
namespace {

struct SkinTable;

}  // namespace
}  // namespace zelvane

// The accessible of one drawn item. It knows its item through the table of
// the widget that draws it, and forgets it the moment that widget goes: an
// assistive tool may hold on to the object longer.
struct ZelvaneSkinItem {
    AtkObject parent;
    // Null once FreeTable has run; every entry point checks it and then answers as a defunct
    // object.
    zelvane::SkinTable* table;
    // Position of this item's entry in table->entries, fixed at attach time; EntryOf indexes by
    // it.
    int index;
    // Id of the idle source queued by do_action, or 0 when no click is waiting; FreeTable removes
    // a waiting one.
    guint pending_click;
};
struct ZelvaneSkinItemClass {
    AtkObjectClass parent_class;
};

// The widgets' own accessibles with the drawn items after the toolkit's
// children: one kind for windows, one for drawing areas.
struct ZelvaneSkinWindowAccessible {
    GtkWindowAccessible parent;
};
struct ZelvaneSkinWindowAccessibleClass {
    GtkWindowAccessibleClass parent_class;
};
struct ZelvaneSkinAreaAccessible {
    GtkWidgetAccessible parent;
};
struct ZelvaneSkinAreaAccessibleClass {
    GtkWidgetAccessibleClass parent_class;
};

static void zelvane_skin_item_action_init(AtkActionIface* iface);
static void zelvane_skin_item_component_init(AtkComponentIface* iface);

// Item objects implement AtkAction for the click and AtkComponent for their extents on screen.
G_DEFINE_TYPE_WITH_CODE(ZelvaneSkinItem, zelvane_skin_item, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, zelvane_skin_item_action_init)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT,
                                                  zelvane_skin_item_component_init))
G_DEFINE_TYPE(ZelvaneSkinWindowAccessible, zelvane_skin_window_accessible,
              GTK_TYPE_WINDOW_ACCESSIBLE)
G_DEFINE_TYPE(ZelvaneSkinAreaAccessible, zelvane_skin_area_accessible, GTK_TYPE_WIDGET_ACCESSIBLE)

namespace zelvane {
namespace {

struct SkinEntry {
    SkinAccessibleItem item;
    // The table's reference to the item object; a tool's own references can keep the object alive
    // after the table goes.
    zelvane::GObjectPtr<ZelvaneSkinItem> object;
    // Whether the tools have been told the item is in the tree; child counts and indexes count
    // only these entries, so it changes only together with a children-changed signal.
    bool shown = false;
    // The name last read from item.name, which get_name returns.
    std::string name;
};

struct SkinTable {
    GtkWidget* widget = nullptr;
    std::vector<SkinEntry> entries;
};

// One quark keys the table on every widget that has one.
GQuark TableQuark() {
    static const GQuark quark = g_quark_from_static_string("zelvane-skin-accessible");
    return quark;
}

// Null for a null widget or one with no table, such as another widget of the same class or one
// already detached.
SkinTable* TableOf(GtkWidget* widget) {
    return widget ? static_cast<SkinTable*>(g_object_get_qdata(G_OBJECT(widget), TableQuark()))
                  : nullptr;
}

// gtk_accessible_get_widget gives null once the accessible has lost its widget, and that also
// yields no table.
SkinTable* TableOfHost(AtkObject* host) {
    return TableOf(gtk_accessible_get_widget(GTK_ACCESSIBLE(host)));
}

// The toolkit's own children of the widget's accessible.
int BaseChildren(AtkObject* host) {
    // Picks the toolkit parent class of whichever host type this is, whose children come first.
    const AtkObjectClass* base =
        G_TYPE_CHECK_INSTANCE_TYPE(host, zelvane_skin_window_accessible_get_type())
            ? ATK_OBJECT_CLASS(zelvane_skin_window_accessible_parent_class)
            : ATK_OBJECT_CLASS(zelvane_skin_area_accessible_parent_class);
    // A plain widget's accessible has no children of its own.
    return base->get_n_children ? base->get_n_children(host) : 0;
}

AtkObject* HostOf(const SkinTable& table) {
    return gtk_widget_get_accessible(table.widget);
}

// Takes the items' names and whether they are drawn again, and tells the
// assistive tools what changed.
void Sync(SkinTable& table) {
    AtkObject* host = HostOf(table);
    // index is the tree position of the next shown entry: base children plus the shown entries
    // before it. With 2 base children and entries A shown, B newly drawn and C shown, A stays at
    // 2, B is added at 3 and C sits at 4.
    int index = BaseChildren(host);
    for (SkinEntry& e : table.entries) {
        const bool shown = !e.item.rect().empty();
        std::string name = e.item.name ? e.item.name() : std::string();
        AtkObject* object = ATK_OBJECT(e.object.get());
        if (name != e.name) {
            e.name = std::move(name);
            // A name change is notified only for an item that stays in the tree; an item that
            // appears or goes now is announced by the children-changed signal instead.
            if (e.shown && shown) g_object_notify(G_OBJECT(object), "accessible-name");
        }
        if (shown && !e.shown) {
            e.shown = true;
            g_signal_emit_by_name(host, "children-changed::add", index, object);
        } else if (!shown && e.shown) {
            e.shown = false;
            // Removal uses the position the item held, which index still gives because the item
            // itself is not yet counted.
            g_signal_emit_by_name(host, "children-changed::remove", index, object);
        }
        if (e.shown) ++index;
    }
}

int ShownCount(const SkinTable& table) {
    int n = 0;
    for (const SkinEntry& e : table.entries) n += e.shown ? 1 : 0;
    return n;
}

// Null once the widget's table is gone; otherwise the entry at the item's fixed index.
SkinEntry* EntryOf(ZelvaneSkinItem* item) {
    if (!item->table) return nullptr;
    return &item->table->entries[static_cast<std::size_t>(item->index)];
}

// Runs with each frame the widget draws, keeping the tree in step with the face; FALSE lets
// drawing go on.
gboolean OnDraw(GtkWidget*, cairo_t*, gpointer data) {
    Sync(*static_cast<SkinTable*>(data));
    return FALSE;
}

// Destroy notify of the table's object data: it runs when Detach clears that data or when the data
// goes with the widget.
void FreeTable(gpointer data) {
    auto* table = static_cast<SkinTable*>(data);
    for (SkinEntry& e : table->entries) {
        ZelvaneSkinItem* item = e.object.get();
        // Cleared first, so any call a tool makes from here on takes the defunct paths.
        item->table = nullptr;
        // Removing the source also runs its destroy notify, which frees the item reference the
        // waiting click held.
        if (item->pending_click) g_source_remove(item->pending_click);
        item->pending_click = 0;
        atk_object_notify_state_change(ATK_OBJECT(item), ATK_STATE_DEFUNCT, TRUE);
    }
    // Our hold on the items goes with the table; a tool may keep its own.
    CallbackData<SkinTable>::Free(table);
}

void Detach(GtkWidget* widget) {
    SkinTable* table = TableOf(widget);
    if (!table) return;
    // The draw and destroy handlers were connected with the table as their data; a draw after this
    // would otherwise Sync a freed table.
    g_signal_handlers_disconnect_by_data(widget, table);
    // The tools learn that the items went, while the widget is still whole.
    AtkObject* host = HostOf(*table);
    const int base = BaseChildren(host);
    // Removed from last to first; each index is base plus the entries still shown before it, which
    // is the item's current position in the tree.
    for (auto e = table->entries.rbegin(); e != table->entries.rend(); ++e) {
        if (!e->shown) continue;
        e->shown = false;
        int index = base;
        for (auto before = table->entries.begin(); &*before != &*e; ++before) {
            index += before->shown ? 1 : 0;
        }
        g_signal_emit_by_name(host, "children-changed::remove", index, ATK_OBJECT(e->object.get()));
    }
    // The items' actions reach into the widget's owner, which is going.
    g_object_set_qdata(G_OBJECT(widget), TableQuark(), nullptr);
}

// When the owner has not detached first, the widget's destroy signal does it.
void OnDestroy(GtkWidget* widget, gpointer) {
    Detach(widget);
}

}  // namespace
}  // namespace zelvane

using zelvane::EntryOf;
using zelvane::SkinEntry;

// The drawn items.

static void zelvane_skin_item_init(ZelvaneSkinItem*) {}

// Syncs first so the name matches the current face; the pointer stays valid until a later Sync
// changes the name or the table goes.
static const gchar* zelvane_skin_item_get_name(AtkObject* object) {
    ZelvaneSkinItem* item = reinterpret_cast<ZelvaneSkinItem*>(object);
    if (!item->table) return "";
    zelvane::Sync(*item->table);
    return EntryOf(item)->name.c_str();
}

static gint zelvane_skin_item_get_index_in_parent(AtkObject* object) {
    ZelvaneSkinItem* item = reinterpret_cast<ZelvaneSkinItem*>(object);
    zelvane::SkinTable* table = item->table;
    // -1 while the item is defunct or not in the tree.
    if (!table || !EntryOf(item)->shown) return -1;
    int index = zelvane::BaseChildren(zelvane::HostOf(*table));
    // The position is base children plus the shown entries before this one, the same count Sync
    // uses.
    for (int i = 0; i < item->index; ++i) {
        index += table->entries[static_cast<std::size_t>(i)].shown ? 1 : 0;
    }
    return index;
}

static AtkStateSet* zelvane_skin_item_ref_state_set(AtkObject* object) {
    ZelvaneSkinItem* item = reinterpret_cast<ZelvaneSkinItem*>(object);
    AtkStateSet* set = atk_state_set_new();
    // A defunct item reports DEFUNCT and nothing else.
    SkinEntry* e = EntryOf(item);
    if (!e) {
        atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
        return set;
    }
    atk_state_set_add_state(set, ATK_STATE_ENABLED);
    atk_state_set_add_state(set, ATK_STATE_SENSITIVE);
    if (e->shown) {
        atk_state_set_add_state(set, ATK_STATE_VISIBLE);
        // SHOWING also needs the widget mapped; a shown item of an unmapped widget is only
        // VISIBLE.
        if (gtk_widget_get_mapped(item->table->widget)) {
            atk_state_set_add_state(set, ATK_STATE_SHOWING);
        }
    }
    return set;
}

static void zelvane_skin_item_class_init(ZelvaneSkinItemClass* klass) {
    AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
    atk->get_name = zelvane_skin_item_get_name;
    atk->get_index_in_parent = zelvane_skin_item_get_index_in_parent;
    atk->ref_state_set = zelvane_skin_item_ref_state_set;
}

static gint zelvane_skin_item_get_n_actions(AtkAction* action) {
    SkinEntry* e = EntryOf(reinterpret_cast<ZelvaneSkinItem*>(action));
    // Exactly one action for a live item with a click; labels and defunct items report none.
    return e && e->item.click ? 1 : 0;
}

static const gchar* zelvane_skin_item_get_action_name(AtkAction* action, gint i) {
    return i == 0 && zelvane_skin_item_get_n_actions(action) == 1 ? "click" : nullptr;
}

using ItemHold = zelvane::GObjectPtr<ZelvaneSkinItem>;

static gboolean zelvane_skin_item_run_click(gpointer data) {
    // data is a heap-held reference to the item, freed when the source ends, so the item outlives
    // the wait even if the tool drops it.
    ZelvaneSkinItem* item = static_cast<ItemHold*>(data)->get();
    // Cleared before the click runs, so a request made during the click queues a new one.
    item->pending_click = 0;
    SkinEntry* e = EntryOf(item);
    // The button may have gone from the face since the request came.
    if (!e || e->item.rect().empty() || !e->item.click) return G_SOURCE_REMOVE;
    // The click may end the widget and this table with it.
    const std::function<void()> click = e->item.click;
    // Calls the copy: the entry, and the function stored in it, may be freed while it runs.
    click();
    return G_SOURCE_REMOVE;
}

static gboolean zelvane_skin_item_do_action(AtkAction* action, gint i) {
    ZelvaneSkinItem* item = reinterpret_cast<ZelvaneSkinItem*>(action);
    // Refused for other action indexes, for labels, for defunct items and for items not in the
    // tree. EntryOf is non-null here because get_n_actions returned 1.
    if (i != 0 || zelvane_skin_item_get_n_actions(action) != 1 || !EntryOf(item)->shown) {
        return FALSE;
    }
    // The click may open a modal dialog: it runs once the tool has its
    // answer, as a toolkit button's does.
    if (!item->pending_click) {
        item->pending_click =
            g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, zelvane_skin_item_run_click,
                            zelvane::CallbackData<ItemHold>::Give(ItemHold::Ref(item)),
                            &zelvane::CallbackData<ItemHold>::Free);
    }
    return TRUE;
}

static void zelvane_skin_item_action_init(AtkActionIface* iface) {
    iface->get_n_actions = zelvane_skin_item_get_n_actions;
    iface->get_name = zelvane_skin_item_get_action_name;
    iface->do_action = zelvane_skin_item_do_action;
}

static void zelvane_skin_item_get_extents(AtkComponent* component, gint* x, gint* y, gint* width,
                                          gint* height, AtkCoordType coords) {
    *x = *y = *width = *height = 0;
    SkinEntry* e = EntryOf(reinterpret_cast<ZelvaneSkinItem*>(component));
    if (!e) return;
    GtkWidget* widget = reinterpret_cast<ZelvaneSkinItem*>(component)->table->widget;
    const zelvane::SkinRect r = e->item.rect();
    int left = r.left;
    int top = r.top;
    // ATK_XY_PARENT takes the rect as it is, in the widget's coordinates. Window coordinates add
    // the widget's offset in its toplevel, and screen coordinates also add the toplevel's origin.
    // Example: left 10 in a widget at 40 in a toplevel at 300 gives 10, 50 or 350.
    if (coords != ATK_XY_PARENT) {
        GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
        int tx = 0;
        int ty = 0;
        if (toplevel != widget) gtk_widget_translate_coordinates(widget, toplevel, 0, 0, &tx, &ty);
        left += tx;
        top += ty;
        GdkWindow* window = gtk_widget_get_window(toplevel);
        // With no GdkWindow yet, screen coordinates stay relative to the toplevel.
        if (coords == ATK_XY_SCREEN && window) {
            int ox = 0;
            int oy = 0;
            gdk_window_get_origin(window, &ox, &oy);
            left += ox;
            top += oy;
        }
    }
    *x = left;
    *y = top;
    *width = r.width();
    *height = r.height();
}

static void zelvane_skin_item_component_init(AtkComponentIface* iface) {
    iface->get_extents = zelvane_skin_item_get_extents;
}

// The widgets' accessibles.

static gint zelvane_skin_host_n_children(AtkObject* host, gint base) {
    zelvane::SkinTable* table = zelvane::TableOfHost(host);
    // A host with no table, such as another widget of the patched class or a detached one, reports
    // only its toolkit children.
    if (!table) return base;
    // Syncing before counting keeps the count in line with the signals already sent.
    zelvane::Sync(*table);
    return base + zelvane::ShownCount(*table);
}

static AtkObject* zelvane_skin_host_ref_child(AtkObject* host, gint i, gint base) {
    zelvane::SkinTable* table = zelvane::TableOfHost(host);
    // Indexes below base belong to the toolkit, and the callers pass those on before this point.
    if (!table || i < base) return nullptr;
    int index = base;
    for (SkinEntry& e : table->entries) {
        if (!e.shown) continue;
        // Counts only shown entries, in the order Sync announced them, and returns a new reference
        // as ref_child must.
        if (index++ == i) return ATK_OBJECT(g_object_ref(e.object.get()));
    }
    return nullptr;
}

static gint zelvane_skin_window_accessible_get_n_children(AtkObject* host) {
    return zelvane_skin_host_n_children(host, zelvane::BaseChildren(host));
}

static AtkObject* zelvane_skin_window_accessible_ref_child(AtkObject* host, gint i) {
    const gint base = zelvane::BaseChildren(host);
    if (i < base) {
        return ATK_OBJECT_CLASS(zelvane_skin_window_accessible_parent_class)->ref_child(host, i);
    }
    return zelvane_skin_host_ref_child(host, i, base);
}

static void zelvane_skin_window_accessible_init(ZelvaneSkinWindowAccessible*) {}

static void zelvane_skin_window_accessible_class_init(ZelvaneSkinWindowAccessibleClass* klass) {
    AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
    atk->get_n_children = zelvane_skin_window_accessible_get_n_children;
    atk->ref_child = zelvane_skin_window_accessible_ref_child;
}

static gint zelvane_skin_area_accessible_get_n_children(AtkObject* host) {
    return zelvane_skin_host_n_children(host, zelvane::BaseChildren(host));
}

static AtkObject* zelvane_skin_area_accessible_ref_child(AtkObject* host, gint i) {
    const gint base = zelvane::BaseChildren(host);
    const AtkObjectClass* parent = ATK_OBJECT_CLASS(zelvane_skin_area_accessible_parent_class);
    // The plain widget parent may lack ref_child, just as BaseChildren allows for a missing
    // get_n_children.
    if (i < base) return parent->ref_child ? parent->ref_child(host, i) : nullptr;
    return zelvane_skin_host_ref_child(host, i, base);
}

static void zelvane_skin_area_accessible_init(ZelvaneSkinAreaAccessible*) {}

static void zelvane_skin_area_accessible_class_init(ZelvaneSkinAreaAccessibleClass* klass) {
    AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
    atk->get_n_children = zelvane_skin_area_accessible_get_n_children;
    atk->ref_child = zelvane_skin_area_accessible_ref_child;
}

namespace zelvane {

void AttachSkinAccessible(Gtk::Widget& widget, const std::string& name,
                          std::vector<SkinAccessibleItem> items) {
    GtkWidget* w = widget.gobj();
    const bool window = GTK_IS_WINDOW(w);
    g_return_if_fail(window || GTK_IS_DRAWING_AREA(w));
    // A second attach on the same widget is refused.
    g_return_if_fail(TableOf(w) == nullptr);
    // The widget's class takes the accessible that knows the drawn items.
    // With no table it is the toolkit's own, so the class's other widgets
    // are served as before.
    GtkWidgetClass* klass = GTK_WIDGET_GET_CLASS(w);
    gtk_widget_class_set_accessible_type(klass, window ? zelvane_skin_window_accessible_get_type()
                                                       : zelvane_skin_area_accessible_get_type());
    // Drawing areas also get the drawing-area role, which is class-wide like the type.
    if (!window) gtk_widget_class_set_accessible_role(klass, ATK_ROLE_DRAWING_AREA);

    AtkObject* host = gtk_widget_get_accessible(w);
    // The new type applies only to accessibles created from now on; if the widget already had one,
    // it keeps the toolkit type and nothing is attached.
    if (!G_TYPE_CHECK_INSTANCE_TYPE(host, zelvane_skin_window_accessible_get_type()) &&
        !G_TYPE_CHECK_INSTANCE_TYPE(host, zelvane_skin_area_accessible_get_type())) {
        g_warning("skin accessible: the widget's accessible came before its items");
        return;
    }
    if (!name.empty()) atk_object_set_name(host, name.c_str());

    // Owned by the widget's data from here on, let go with it (FreeTable).
    auto* table = static_cast<SkinTable*>(CallbackData<SkinTable>::Give());
    table->widget = w;
    table->entries.reserve(items.size());
    for (SkinAccessibleItem& item : items) {
        SkinEntry e;
        e.object = GObjectPtr<ZelvaneSkinItem>::Adopt(
            static_cast<ZelvaneSkinItem*>(g_object_new(zelvane_skin_item_get_type(), nullptr)));
        e.object.get()->table = table;
        // The index is the entry's position in the vector, which EntryOf and the position counts
        // rely on.
        e.object.get()->index = static_cast<int>(table->entries.size());
        AtkObject* object = ATK_OBJECT(e.object.get());
        // An item with a click is a push button; any other item is a label.
        atk_object_set_role(object, item.click ? ATK_ROLE_PUSH_BUTTON : ATK_ROLE_LABEL);
        // Each item reports the widget's accessible as its parent.
        atk_object_set_parent(object, host);
        e.item = std::move(item);
        table->entries.push_back(std::move(e));
    }
    g_object_set_qdata_full(G_OBJECT(w), TableQuark(), table, FreeTable);
    // Both handlers take the table as their data so that Detach can disconnect them by it.
    g_signal_connect(w, "draw", G_CALLBACK(OnDraw), table);
    g_signal_connect(w, "destroy", G_CALLBACK(OnDestroy), table);
    // What is drawn from the start is there before the first frame.
    for (SkinEntry& e : table->entries) {
        // Set without signals: the items are already in place when a tool first lists the
        // children, so nothing is announced as added.
        e.name = e.item.name ? e.item.name() : std::string();
        e.shown = !e.item.rect().empty();
    }
}

void DetachSkinAccessible(Gtk::Widget& widget) {
    // Does nothing when the widget has no table, as on a second call.
    Detach(widget.gobj());
}

}  // namespace zelvane
