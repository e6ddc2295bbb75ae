#pragma once
// The replies of READ DVD STRUCTURE for an emulated DVD: physical format per layer, copyright,
// a sector's copyright management, the media id of a recordable (pre-recorded information of
// the -R kinds, ADIP of the + kinds), write protection and the -R kinds' time stamp.
#include "CdDisc.h"

#include <cstdint>
#include <vector>

namespace rvk::emulator {

// Physical sector number of LBA 0.
inline constexpr uint32_t kDvdFirstDataPsn = 0x30000;

// The structure with its 4-byte header into out; false when the disc has no such structure
// (the drive answers ILLEGAL REQUEST).
bool BuildDvdStructure(const CdDisc& disc, uint8_t format, uint8_t layer, int32_t lba,
                       std::vector<uint8_t>& out);

// The read speed of MODE SELECT speed code 0..6 on DVD, in multiples of 1,385,000 bytes/s.
int DvdSpeedFactor(int code);

} // namespace rvk::emulator
