#pragma once
// The main frame's settings as a test document uses them: the frame's own fields, seen
// through references (the document clears BlankTest).
#include <array>
#include <string>

#include "AlarmLimits.h"
#include "Calibration.h"
#include "serial/SerialTypes.h"

namespace rvk {

struct DocumentSettings {
    const int& CDSpeed;
    const int& CDTests;
    const int& WriteMode;
    const int& Automation;
    const int& EnterUser;
    const int& DoSignatureTest;
    int& BlankTest;
    const std::string& ExpectedSignature;
    const std::string& RVKSerialNo;
    const rvk::serial::PortHandle& ComPort;
    const rvk::measure::AlarmLimits& AlarmLimits;
    const int& QS; // QuickScan
    const rvk::measure::Calibration& Calibration;
    // The result logs: the summary line (1) or the per-sample file (0), and the operator's
    // ten values about the disc.
    const int& CSVType;
    const std::array<std::string, 10>& UserValues;
    // The DVD speed index; a disc read keeps it at most 4 (16X).
    int& DVDSpeed;
};

} // namespace rvk
