#include "browser/BridgeMessage.h"

#include <json-glib/json-glib.h>

#include "base/GObjectPtr.h"

namespace zelvane {

std::string JsonString(const std::string& text) {
    JsonNode* node = json_node_init_string(json_node_alloc(), text.c_str());
    gchar* out = json_to_string(node, FALSE);
    std::string result = out;
    g_free(out);
    json_node_unref(node);
    return result;
}

namespace {

// A member read only when it holds a value of the type asked for: json-glib's
// own getters complain on the error stream about any other, and the payload
// may be anything.
const char* StringMember(JsonObject* object, const char* name) {
    JsonNode* node = json_object_get_member(object, name);
    return node && JSON_NODE_HOLDS_VALUE(node) && json_node_get_value_type(node) == G_TYPE_STRING
               ? json_node_get_string(node)
               : nullptr;
}

bool BooleanMember(JsonObject* object, const char* name) {
    JsonNode* node = json_object_get_member(object, name);
    return node && JSON_NODE_HOLDS_VALUE(node) &&
           json_node_get_value_type(node) == G_TYPE_BOOLEAN && json_node_get_boolean(node);
}

}  // namespace

BridgeCall DecodeBridgeCall(const char* payload) {
    BridgeCall call;
    const auto parser = GObjectPtr<JsonParser>::Adopt(json_parser_new());
    if (payload && json_parser_load_from_data(parser.get(), payload, -1, nullptr)) {
        JsonNode* root = json_parser_get_root(parser.get());
        if (root && JSON_NODE_HOLDS_OBJECT(root)) {
            JsonObject* object = json_node_get_object(root);
            if (const char* o = StringMember(object, "o")) call.origin = o;
            if (const char* m = StringMember(object, "m")) call.name = m;
            call.main_frame = BooleanMember(object, "t");
            JsonNode* list_node = json_object_get_member(object, "a");
            JsonArray* list = list_node && JSON_NODE_HOLDS_ARRAY(list_node)
                                  ? json_node_get_array(list_node)
                                  : nullptr;
            for (guint i = 0; list && i < json_array_get_length(list); ++i) {
                JsonNode* arg = json_array_get_element(list, i);
                if (JSON_NODE_HOLDS_VALUE(arg) && json_node_get_value_type(arg) == G_TYPE_STRING) {
                    call.args.emplace_back(json_node_get_string(arg));
                } else {
                    call.args.emplace_back(std::nullopt);
                }
            }
        }
    }
    return call;
}

std::string EncodeBridgeReply(const CJSDispatch::Result& result) {
    if (result.script_error) return R"({"e":"Object doesn't support this property or method"})";
    if (!result.value) return R"({"v":null})";
    return "{\"v\":" + JsonString(*result.value) + "}";
}

}  // namespace zelvane
