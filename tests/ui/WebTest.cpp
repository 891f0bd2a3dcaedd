#include "WebTest.h"

#include <cstdio>

#include "UiTest.h"

namespace zelvane::testing {
namespace {

struct Pending {
    bool done = false;
    std::string value;
};

void OnEvaluated(GObject* view, GAsyncResult* result, gpointer data) {
    auto* pending = static_cast<Pending*>(data);
    GError* error = nullptr;
    JSCValue* value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (value) {
        gchar* text = jsc_value_to_string(value);
        pending->value = text ? text : "";
        g_free(text);
        g_object_unref(value);
    } else {
        pending->value = std::string("error:") + (error ? error->message : "?");
        if (error) g_error_free(error);
    }
    pending->done = true;
}

}  // namespace

WebEngine& TestWebEngine() {
    // Never destroyed: views of tests that failed half-way may still hold it
    // as the program exits.
    static WebEngine* engine = new WebEngine();
    return *engine;
}

std::string EvalJs(WebKitWebView* view, const std::string& script, int timeout_ms) {
    // Exceptions come back as text so that a test can compare them.
    std::string wrapped =
        "(() => { try { return String(eval(" + std::string("decodeURIComponent('");
    gchar* escaped = g_uri_escape_string(script.c_str(), nullptr, FALSE);
    wrapped += escaped;
    g_free(escaped);
    wrapped += "'))); } catch (e) { return 'error:' + e.name; } })()";
    auto* pending = new Pending;
    webkit_web_view_evaluate_javascript(view, wrapped.c_str(), -1, nullptr, nullptr, nullptr,
                                        &OnEvaluated, pending);
    if (!PumpUntil([&] { return pending->done; }, timeout_ms)) {
        // The callback may still come; leave the record to it.
        return "<timeout>";
    }
    std::string value = pending->value;
    delete pending;
    return value;
}

bool WaitLoaded(WebKitWebView* view, const std::string& uri_part, int timeout_ms) {
    return PumpUntil(
        [&] {
            const char* uri = webkit_web_view_get_uri(view);
            return !webkit_web_view_is_loading(view) && uri &&
                   std::string(uri).find(uri_part) != std::string::npos;
        },
        timeout_ms);
}

bool XClickElement(Gtk::Window& window, WebKitWebView* view, const std::string& selector,
                   int button) {
    GtkWidget* widget = GTK_WIDGET(view);
    if (!PumpUntil([&] {
            return window.get_mapped() && gtk_widget_get_mapped(widget) &&
                   gtk_widget_get_allocated_width(widget) > 1;
        })) {
        return false;
    }
    gchar* quoted = g_strescape(selector.c_str(), nullptr);
    const std::string where =
        EvalJs(view, std::string("(() => { const e = document.querySelector(\"") + quoted +
                         "\"); if (!e) return ''; const r = e.getBoundingClientRect(); "
                         "return Math.round(r.left + r.width / 2) + ' ' + Math.round(r.top + "
                         "r.height / 2); })()");
    g_free(quoted);
    int x = 0, y = 0, left = 0, top = 0, origin_x = 0, origin_y = 0;
    if (std::sscanf(where.c_str(), "%d %d", &x, &y) != 2) return false;
    gtk_widget_translate_coordinates(widget, GTK_WIDGET(window.gobj()), 0, 0, &left, &top);
    WindowOrigin(window, origin_x, origin_y);
    XMoveTo(origin_x + left + x, origin_y + top + y);
    XButton(button, true);
    XButton(button, false);
    return true;
}

}  // namespace zelvane::testing
