#pragma once

#include <string>

namespace zelvane {

// Finds `symbol` in the shared module at the absolute path `path`, loading the
// module on first use; a module that loaded stays loaded for the life of the
// process. Null when the module or the symbol is missing: the reason goes to
// standard error, and the next call tries again, so a module put in place
// later is still found.
void* FindModuleSymbol(const std::string& path, const char* symbol);

}  // namespace zelvane
