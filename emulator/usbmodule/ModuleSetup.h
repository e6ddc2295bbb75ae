#pragma once
// A USB analog module ("module" line): tied to an analyzer drive by its letter, and
// through the first six characters of its serial number to that analyzer's serial number.
#include <cstdint>
#include <optional>
#include <set>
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
    bool silent = false; // no request is answered (or acted on)
    // Faults of the next 'G' that sends records: its reply cut after this many bytes (the rest
    // lost), and this many extra copies of its last record.
    std::optional<uint32_t> partial;
    uint32_t burst = 0;
};

inline constexpr uint32_t kMaxPartialBytes = 65535;
inline constexpr uint32_t kMaxBurstRecords = 4096;

// The words after "module"; false with a message on a bad word.
bool ParseModuleWords(const std::vector<std::string>& words, ModuleSetup& module,
                      std::string& error);

// The words of "module fault X ...": only the fault settings (fail-open, late-ms, silent,
// partial, burst), onto a fresh setup; given names the keys the words set.
bool ParseModuleFaults(const std::vector<std::string>& words, ModuleSetup& faults,
                       std::set<std::string>& given, std::string& error);

} // namespace rvk::emulator
