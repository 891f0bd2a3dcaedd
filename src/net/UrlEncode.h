#pragma once

#include <string>
#include <string_view>

namespace zelvane {

// Percent-encodes every byte but the unreserved characters of RFC 3986
// (letters, digits, "-", ".", "_", "~"), so a value can hold blanks, "&", "="
// or any UTF-8 text and still arrive as one query value. Blanks become "%20".
std::string PercentEncode(std::string_view value);

}  // namespace zelvane
