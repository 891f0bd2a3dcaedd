#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace zelvane {

// The seven customer-service fields of a "ShowIM" text.
using ServiceData = std::array<std::string, 7>;

// Splits "f0|f1|...|f6|": each field is ended by a "|"; once no "|" is left the
// remaining fields are empty, and text after the last "|" is not used. None for
// a text without any "|", which starts nothing.
std::optional<ServiceData> SplitServiceText(std::string_view text);

}  // namespace zelvane
