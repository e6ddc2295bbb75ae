#pragma once
// Sends one control command to the emulator and returns its whole answer
// ("ok\n..." or "error ...\n"); empty when no emulator answers at the socket.
#include <string>
#include <vector>

namespace rvk::emulator {

std::string SendControlCommand(const std::string& socketPath,
                               const std::vector<std::string>& words);

} // namespace rvk::emulator
