#pragma once
// One drive on the bus: its device model and what tests arranged around it.
#include "CommandLog.h"
#include "DriveFaults.h"
#include "ScsiDevice.h"

#include <memory>

namespace rvk::emulator {

struct BusDrive {
    std::unique_ptr<ScsiDevice> device;
    DriveFaults faults;
    CommandLog log;
};

} // namespace rvk::emulator
