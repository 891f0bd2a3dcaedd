#pragma once

#include <string>

namespace zelvane {

// Finds `symbol` in the shared module at the absolute path `path`, loading the
// module on first use; a module that loaded stays loaded for the life of the
// process. Null when the module or the symbol is missing: the reason goes to
// standard error, and the next call tries again, so a module put in place
// later is still found.
void* FindModuleSymbol(const std::string& path, const char* symbol);

// Starts loading the module at the absolute path `path` on a thread of its
// own; the next FindModuleSymbol waits for that load rather than loading it
// again. One at a time: a call before the last one was waited for does
// nothing.
void PreloadModule(const std::string& path);
// Waits for a load PreloadModule started, so that no thread of it is left.
void FinishModulePreload();

}  // namespace zelvane
