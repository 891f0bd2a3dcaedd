#include "browser/BridgeMessage.h"

#include <json-glib/json-glib.h>

#include <cstring>
#include <optional>
#include <string_view>

#include "base/GObjectPtr.h"
#include "base/Text.h"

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

// The code unit of a \uXXXX escape at `at`, if there is one.
std::optional<unsigned> EscapedUnit(std::string_view text, size_t at) {
    if (text.size() - at < 6 || text[at] != '\\' || text[at + 1] != 'u') return std::nullopt;
    unsigned unit = 0;
    for (size_t i = at + 2; i < at + 6; ++i) {
        const int digit = g_ascii_xdigit_value(text[i]);
        if (digit < 0) return std::nullopt;
        unit = unit * 16 + static_cast<unsigned>(digit);
    }
    return unit;
}

bool IsHighSurrogate(unsigned unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(unsigned unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The payload with every escaped surrogate that has no partner written as
// U+FFFD. A page's JSON may hold one, and json-glib then swallows the
// character after it as well; a pair is one character and stays.
std::string MendSurrogateEscapes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i++];
            continue;
        }
        const std::optional<unsigned> unit = EscapedUnit(text, i);
        if (!unit) {
            // Any other escape, an escaped backslash among them, is two characters as it is.
            out.append(text.substr(i, 2));
            i += 2;
            continue;
        }
        if (IsHighSurrogate(*unit)) {
            const std::optional<unsigned> next = EscapedUnit(text, i + 6);
            if (next && IsLowSurrogate(*next)) {
                out.append(text.substr(i, 12));
                i += 12;
                continue;
            }
        }
        out.append(IsHighSurrogate(*unit) || IsLowSurrogate(*unit) ? "\\uFFFD" : text.substr(i, 6));
        i += 6;
    }
    return out;
}

}  // namespace

BridgeCall DecodeBridgeCall(const char* payload) {
    BridgeCall call;
    const auto parser = GObjectPtr<JsonParser>::Adopt(json_parser_new());
    if (!payload || strnlen(payload, kMaxBridgePayload + 1) > kMaxBridgePayload) return call;
    const std::string mended = MendSurrogateEscapes(payload);
    if (json_parser_load_from_data(parser.get(), mended.c_str(), -1, nullptr)) {
        JsonNode* root = json_parser_get_root(parser.get());
        if (root && JSON_NODE_HOLDS_OBJECT(root)) {
            JsonObject* object = json_node_get_object(root);
            if (const char* o = StringMember(object, "o")) call.origin = ValidUtf8(o);
            if (const char* m = StringMember(object, "m")) call.name = ValidUtf8(m);
            call.main_frame = BooleanMember(object, "t");
            JsonNode* list_node = json_object_get_member(object, "a");
            JsonArray* list = list_node && JSON_NODE_HOLDS_ARRAY(list_node)
                                  ? json_node_get_array(list_node)
                                  : nullptr;
            for (guint i = 0; list && i < json_array_get_length(list); ++i) {
                JsonNode* arg = json_array_get_element(list, i);
                if (JSON_NODE_HOLDS_VALUE(arg) && json_node_get_value_type(arg) == G_TYPE_STRING) {
                    call.args.emplace_back(ValidUtf8(json_node_get_string(arg)));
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
