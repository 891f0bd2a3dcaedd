#pragma once

#include <optional>
#include <string_view>

namespace devportal {

// The pages, style sheet and scripts under pages/, compiled into the program
// so it serves them from any folder. Names are file names without folders.
std::optional<std::string_view> FindFile(std::string_view name);

}  // namespace devportal
