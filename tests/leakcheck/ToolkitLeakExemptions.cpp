// A GTK module the leak-checked test runs load into every GTK program they
// start (GTK_MODULES): the test programs, the game view host and the client.
//
// WebKitGTK 2.50 leaks a reference cycle of four small objects (about 200
// bytes) with every web view it makes and ends; a bare webkit_web_view_new()
// followed by the view's destruction shows it. The cycle is made inside the
// engine while the view is constructed, and none of its allocation frames has
// a name: a suppression could only name the engine's whole library, and would
// then hide every leak of ours under the engine's signals, the bridge among
// them. So the view's "constructed" step, and nothing else, is left out of
// the check; what our code allocates for a view, before that step and after
// it, is still checked. (A view we never release stays reachable through the
// engine's own records of its pages, so the check cannot see that leak with or
// without this module.)
//
// GTK's accessible for a socket makes a second object that stands for the
// embedded side, and becomes its parent; each then holds a reference to the
// other (gtk_socket_accessible_init), so neither is ever freed. A socket's
// accessible is made once, on first request (when the socket takes the
// focus); that request is left out of the check in the same way.
//
// GTK's status icon reads each of its tray's symbolic colours into a GdkRGBA
// on the stack with g_object_get, which hands back a copy that is never freed
// (gtk_status_icon_color_changed); it happens while the icon is made, deep
// under its constructor. The constructor is left out of the check: what we do
// with the icon afterwards is allocated outside it and still checked.
//
// The module is built without the sanitizers: the engine's helper processes,
// which are not instrumented, load it too, and there it does nothing.
#include <gmodule.h>
#include <gtk/gtk.h>
#include <gtk/gtkx.h>

extern "C" {
// Present only in a process built with AddressSanitizer.
void __lsan_disable() __attribute__((weak));
void __lsan_enable() __attribute__((weak));
}

namespace {

using Constructor = GObject* (*)(GType, guint, GObjectConstructParam*);
using Constructed = void (*)(GObject*);

Constructor g_containerConstructor = nullptr;
Constructed g_viewConstructed = nullptr;

void ViewConstructedOutsideTheCheck(GObject* object) {
    __lsan_disable();
    g_viewConstructed(object);
    __lsan_enable();
}

using GetAccessible = AtkObject* (*)(GtkWidget*);
GetAccessible g_socketGetAccessible = nullptr;

AtkObject* SocketAccessibleOutsideTheCheck(GtkWidget* widget) {
    __lsan_disable();
    AtkObject* accessible = g_socketGetAccessible(widget);
    __lsan_enable();
    return accessible;
}

Constructor g_statusIconConstructor = nullptr;

GObject* StatusIconConstructorOutsideTheCheck(GType type, guint n_properties,
                                              GObjectConstructParam* properties) {
    __lsan_disable();
    GObject* icon = g_statusIconConstructor(type, n_properties, properties);
    __lsan_enable();
    return icon;
}

// The client loads the engine long after this module, with its web module, so
// the view's class is found when the first view is made: its constructor is
// the one it inherits from GtkContainer, and runs before "constructed".
GObject* ContainerConstructor(GType type, guint n_properties, GObjectConstructParam* properties) {
    const GType view = g_type_from_name("WebKitWebView");
    if (view && g_type_is_a(type, view)) {
        auto* view_class = static_cast<GObjectClass*>(g_type_class_peek(view));
        if (view_class->constructed != &ViewConstructedOutsideTheCheck) {
            g_viewConstructed = view_class->constructed;
            view_class->constructed = &ViewConstructedOutsideTheCheck;
        }
    }
    return g_containerConstructor(type, n_properties, properties);
}

}  // namespace

extern "C" G_MODULE_EXPORT void gtk_module_init(int*, char***) {
    if (!__lsan_disable || !__lsan_enable) return;
    // Classes made from here on, the engine's among them, inherit this
    // constructor. The class stays referenced for the life of the process.
    auto* container_class = static_cast<GObjectClass*>(g_type_class_ref(GTK_TYPE_CONTAINER));
    g_containerConstructor = container_class->constructor;
    container_class->constructor = &ContainerConstructor;
    auto* socket_class = static_cast<GtkWidgetClass*>(g_type_class_ref(GTK_TYPE_SOCKET));
    g_socketGetAccessible = socket_class->get_accessible;
    socket_class->get_accessible = &SocketAccessibleOutsideTheCheck;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    auto* icon_class = static_cast<GObjectClass*>(g_type_class_ref(GTK_TYPE_STATUS_ICON));
    G_GNUC_END_IGNORE_DEPRECATIONS
    g_statusIconConstructor = icon_class->constructor;
    icon_class->constructor = &StatusIconConstructorOutsideTheCheck;
}
