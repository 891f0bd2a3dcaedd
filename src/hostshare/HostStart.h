#pragma once

namespace zelvane {

// The argument that starts the host ahead of its game window: it brings up its
// web engine and waits on its standard input, one end of a socket pair, for
// "0x<window id>\0<address>\0", then serves that window as if started with
// those two arguments, the same socket being its channel. It ends quietly
// when its input closes first.
inline constexpr const char* kGameViewStandbyArg = "--standby";

}  // namespace zelvane
