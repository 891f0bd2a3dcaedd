#include "WebTest.h"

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
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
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

std::string EvalJs(WebKitWebView* view, const std::string& script, int timeout_ms) {
    // Exceptions come back as text so that a test can compare them.
    std::string wrapped = "(() => { try { return String(eval(" +
                          std::string("decodeURIComponent('");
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

}  // namespace zelvane::testing
