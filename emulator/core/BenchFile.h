#pragma once
// The bench file: a text list of host adapters and drives (format in emulator/README.md).
#include "DriveIdentity.h"
#include "ScsiBus.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rvk::emulator {

// The bench without a file: the analyzer drive D and a plain CD drive E on adapter 0.
extern const char* const kDemoBench;

// "H:T" or "H:T:L".
bool ParseScsiAddress(const std::string& text, ScsiAddress& address);

// What a drive line sets beyond the identity: the model, the disc it starts with and the
// plain drive's READ CD support and read offset.
struct DriveSetup {
    enum class Model { Auto, Basic, Analyzer, Plain };
    DriveIdentity identity;
    Model model = Model::Auto; // Auto: the analyzer by its inquiry, else plain for type 5
    std::string disc;          // a shipped name or a path; empty: none
    bool trayOpen = false;
    bool readCd = true;
    int32_t readOffset = 0; // samples
};

// The words after "drive" (the address first); false with a message on a bad word.
bool ParseDriveWords(const std::vector<std::string>& words, DriveSetup& drive, std::string& error);
bool ParseDriveWords(const std::vector<std::string>& words, DriveIdentity& drive,
                     std::string& error);
bool ParseAdapterWords(const std::vector<std::string>& words, HostAdapter& adapter,
                       std::string& error);

// The device model for a drive.
std::unique_ptr<ScsiDevice> MakeDevice(const DriveIdentity& identity);

class AnalyzerDrive;
// Called for every analyzer drive made, in bench order, so the process can give it its
// measurement side and serial link.
void SetAnalyzerAttach(std::function<void(AnalyzerDrive&)> attach);
// With its disc in the closed tray and ready; null with a message when the disc cannot be had.
std::unique_ptr<ScsiDevice> MakeDevice(const DriveSetup& setup, std::string& error);

// The autoloader of a bench ("loader" line; at most one).
struct LoaderSetup {
    int model = 1;                  // 1, 2 or 3
    int port = 0;                   // published as COM<port>, 1 to 4
    std::vector<std::string> input; // the input bin's discs, top first (shipped names)
    unsigned outputCapacity = 100;
    unsigned rejectCapacity = 100;
    std::string serves;     // drive letters whose trays it reaches, in order; empty: all analyzers
    uint32_t moveMs = 3000; // program time one move takes
};
bool ParseLoaderWords(const std::vector<std::string>& words, LoaderSetup& loader,
                      std::string& error);

// A USB analog module ("module" line): tied to an analyzer drive by its letter, and
// through the first six characters of its serial number to that analyzer's serial number.
struct ModuleSetup {
    char analyzer = 0;
    std::string serial;
    std::string product = "Varnet ZTA-1";
    std::string version = "1.10 "; // the five characters of the 'V' reply
    bool failOpen = false;
    uint32_t lateMs = 0; // 0: answers in time; else each reply comes this late
};
bool ParseModuleWords(const std::vector<std::string>& words, ModuleSetup& module,
                      std::string& error);
// Takes every module line, in bench order; without it module lines are only checked.
void SetModuleAttach(std::function<bool(const ModuleSetup&, std::string&)> attach);

// Puts every adapter and drive of the text on the bus, in order. On an error the message
// names the line ("line 3: ...") and the bus holds what came before it.
// A loader line is checked and handed back in *loader (when not null).
bool LoadBench(const std::string& text, ScsiBus& bus, std::string& error,
               std::optional<LoaderSetup>* loader = nullptr);
bool LoadBenchFile(const std::string& path, ScsiBus& bus, std::string& error,
                   std::optional<LoaderSetup>* loader = nullptr);

} // namespace rvk::emulator
