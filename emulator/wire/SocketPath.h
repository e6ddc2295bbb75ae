#pragma once
#include <string>

namespace rvk::emulator {

// The emulator's socket: RVK_EMULATOR, else $XDG_RUNTIME_DIR/rvk-emulator.sock, else
// /tmp/rvk-emulator-<uid>.sock.
std::string DefaultSocketPath();

} // namespace rvk::emulator
