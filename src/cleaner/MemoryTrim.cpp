#include "cleaner/MemoryTrim.h"

// Any header of the C library says which C library it is.
#include <cstdlib>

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
