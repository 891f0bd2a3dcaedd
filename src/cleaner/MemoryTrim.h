#pragma once

namespace zelvane {

// Hands the allocator's free pages of this process back to the system. False
// when the C library offers no way to do that.
bool TrimOwnMemory();

}  // namespace zelvane
