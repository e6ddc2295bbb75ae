#pragma once
// A USB analog module ("module" line): tied to an analyzer drive by its letter, and
// through the first six characters of its serial number to that analyzer's serial number.
#include <cstdint>
#include <string>
#include <vector>

namespace rvk::emulator {

struct ModuleSetup {
    char analyzer = 0;
    std::string serial;
    std::string product = "Varnet ZTA-1";
    std::string version = "1.10 "; // the five characters of the 'V' reply
    bool failOpen = false;
    uint32_t lateMs = 0; // 0: answers in time; else each reply comes this late
};

// The words after "module"; false with a message on a bad word.
bool ParseModuleWords(const std::vector<std::string>& words, ModuleSetup& module,
                      std::string& error);

} // namespace rvk::emulator
