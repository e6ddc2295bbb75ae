#pragma once
// Where an analyzer publishes its serial link, and the time base its measurements run on.
#include <cstdint>
#include <functional>
#include <string>

namespace rvk::emulator {

// Milliseconds of program time; empty means rvk::sync::Clock.
using ProgramClock = std::function<uint64_t()>;

struct AnalyzerLinkSettings {
    // The folder that holds the link's symbolic link "COM<portNumber>" (created when missing).
    std::string folder;
    // 1 to 4, as the program's port names go.
    int portNumber = 1;
};

} // namespace rvk::emulator
