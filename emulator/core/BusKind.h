#pragma once
// The bus's own kind: the adapter and drive lines of the bench, the bare SCSI device model
// ("basic"), and the control commands about drives (list, add, remove, faults, the command log
// and its misuses) and the questions the emulator's manager library asks about the bus.
#include "ScsiBus.h"

#include <string>

namespace rvk::emulator {

class Bench;

void AddBusKind(Bench& bench);

// "H:T[:L]" or a drive letter, naming a drive on the bus; false with a message.
bool SelectDrive(ScsiBus& bus, const std::string& word, ScsiAddress& address, std::string& error);

} // namespace rvk::emulator
