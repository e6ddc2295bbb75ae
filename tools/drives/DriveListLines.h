#pragma once
// The lines of the drives list: one per host adapter and target that holds a CD or DVD
// device of the start-up scan. Plain C++.
#include <string>
#include <vector>

class CScsiDevice;
class CScsiDeviceList;

namespace rvk::tools {

inline constexpr int kDeviceTableSize = 32;

// The device records are those of the application's table (null where none was stored).
// Targets run up to the first adapter's maximum for every adapter; without an adapter entry
// there is no line.
std::vector<std::string> DriveListLines(const CScsiDeviceList* list,
                                        CScsiDevice* const (&devices)[kDeviceTableSize]);

} // namespace rvk::tools
