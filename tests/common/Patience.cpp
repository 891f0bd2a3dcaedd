#include "common/Patience.h"

#include <cstdlib>
#include <string_view>

namespace zelvane::testing {

int Patience() {
    static const int factor = [] {
        // Three times over where nothing says otherwise: what the caps were
        // sized for on an idle two-core machine.
        constexpr int kDefault = 3;
        const char* text = std::getenv("ZELVANE_TEST_PATIENCE");
        if (!text || !*text) return kDefault;
        char* end = nullptr;
        const long value = std::strtol(text, &end, 10);
        if (*end != '\0' || value < 1) return kDefault;
        // A typo must not turn a failing test into an hour's wait.
        return value > 40 ? 40 : static_cast<int>(value);
    }();
    return factor;
}

}  // namespace zelvane::testing
