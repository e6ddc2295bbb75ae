/*
 * Picks the socket path from the environment, taking a variable set to nothing as unset; the user
 * id keeps users apart in the shared /tmp.
 */
#include "SocketPath.h"

#include <cstdlib>
#include <unistd.h>

namespace rvk::emulator {

std::string DefaultSocketPath() {
    const char* named = std::getenv("RVK_EMULATOR");
    if (named && *named) return named;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) return std::string(runtime) + "/rvk-emulator.sock";
    return "/tmp/rvk-emulator-" + std::to_string(getuid()) + ".sock";
}

} // namespace rvk::emulator
