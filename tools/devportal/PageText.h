#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace devportal {

// Text for an HTML text node or a quoted attribute: & < > " ' become
// entities, and bytes that are not UTF-8 become U+FFFD.
std::string HtmlEscape(std::string_view text);

// A JSON string literal, quotes included, that is also safe inside an inline
// <script>: "<", ">", "&", "'", U+2028 and U+2029 are written as \u escapes,
// so no value can close the script element or the statement around it.
std::string JsonString(std::string_view text);

// Decodes %XX escapes and, when `plus_is_space`, "+" as a blank (query
// strings). A "%" not followed by two hex digits stays as it is.
std::string PercentDecode(std::string_view text, bool plus_is_space);

// The pairs of a raw query string in the order they came, decoded.
std::vector<std::pair<std::string, std::string>> ParseQuery(std::string_view query);

// True for a Host header value that may stand in an address we hand out:
// a host name, IPv4 or bracketed IPv6 address with an optional port.
bool IsPlainHost(std::string_view host);

// Fills a page template. Placeholders:
//   {{h:name}}   the value of `name`, HTML-escaped
//   {{j:name}}   the value of `name` as a JSON string literal
//   {{inc:file}} the embedded file `file`, as it is
// A placeholder naming no value or file is a bug in the page and throws
// std::logic_error, so a broken page never goes out half filled.
using PageValues = std::map<std::string, std::string, std::less<>>;
using FileLookup = std::function<std::optional<std::string_view>(std::string_view)>;
std::string RenderPage(std::string_view page, const PageValues& values, const FileLookup& files);

}  // namespace devportal
