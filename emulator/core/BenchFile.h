#pragma once
// The words of the bench file's adapter and drive lines (format in emulator/README.md); the
// bench itself reads the file through its registered entries (Bench).
#include "DriveIdentity.h"
#include "HostAdapter.h"

#include <string>
#include <vector>

namespace rvk::emulator {

// The bench without a file: the analyzer drive D and a plain CD drive E on adapter 0.
extern const char* const kDemoBench;

// "H:T" or "H:T:L".
bool ParseScsiAddress(const std::string& text, ScsiAddress& address);
// "yes"/"1" or "no"/"0".
bool ParseYesNo(const std::string& value, bool& out);
// Printable ASCII only.
bool IsPrintable(const std::string& text);

// What a drive line sets beyond the identity: the model, the disc it starts with and the
// plain drive's READ CD support and read offset.
struct DriveSetup {
    DriveIdentity identity;
    std::string model; // a registered drive model; empty: chosen by the inquiry
    std::string disc;  // a shipped name or a path; empty: none
    bool trayOpen = false;
    bool readCd = true;
    int32_t readOffset = 0; // samples
    int link = 0;           // an analyzer's serial link COM1-4; 0: the lowest free one
};

// The words after "drive" (the address first); false with a message on a bad word.
bool ParseDriveWords(const std::vector<std::string>& words, DriveSetup& drive, std::string& error);
bool ParseAdapterWords(const std::vector<std::string>& words, HostAdapter& adapter,
                       std::string& error);

} // namespace rvk::emulator
