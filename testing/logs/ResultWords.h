#pragma once
// The words a result log gives a test.
#include <cstdint>
#include <string>

#include "framework/TextFormat.h"

namespace rvk::logs {

// "A" plus the whole part of the grade (0 to 4); exactly 4.0 is "F".
std::string GradeLetter(float grade);
// "PASS"; "FAIL" when either status is 3 (failed); "ABORT" when either is 4, over a failure.
std::string Verdict(uint32_t errorTestStatus, uint32_t analogStatus);
// The test time as the logs show it: "%m/%d/%y %H:%M", local time.
std::string LogTime(int64_t seconds);
using rvk::framework::Format;

} // namespace rvk::logs
