// The floor for web start-up: the least a WebKitGTK program does to show one
// page in a window (700 x 430 unless a size is given).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>

int main(int argc, char** argv) {
    if ((argc != 2 && argc != 4) || !gtk_init_check(nullptr, nullptr)) return 1;
    const int width = argc == 4 ? std::atoi(argv[2]) : 700;
    const int height = argc == 4 ? std::atoi(argv[3]) : 430;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), width, height);
    GtkWidget* view = webkit_web_view_new();
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
