/*
 * Exports the C entry that makes the module's WebEngine.
 */
#include "browser/WebModule.h"

#include "browser/WebEngine.h"

extern "C" __attribute__((visibility("default"))) void zelvane_make_web_engine(
    std::unique_ptr<zelvane::IWebEngine>& engine) {
    engine = std::make_unique<zelvane::WebEngine>();
}
