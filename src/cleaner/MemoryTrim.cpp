#include "cleaner/MemoryTrim.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zelvane {

bool TrimOwnMemory() {
#if defined(__GLIBC__)
    // Its answer only says whether anything was released; either way the
    // trim was done.
    ::malloc_trim(0);
    return true;
#else
    return false;
#endif
}

}  // namespace zelvane
