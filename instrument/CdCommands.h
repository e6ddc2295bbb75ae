#pragma once
// The command blocks that the analyzer drive and the master drive share. Each stores its
// result in the device and returns it.
#include <cstdint>

#include "ScsiBaseDevice.h"

namespace rvk::CdCommands {

inline constexpr uint32_t kRawSectorSize = 2352;
inline constexpr uint32_t kDataSectorSize = 2048;

// Byte-swaps both outputs from the big-endian reply, also after a failure (then 0).
ScsiResult ReadCapacity(ScsiBaseDevice& device, uint32_t* lastLba, uint32_t* blockLength);
// Bulk reads into a transfer buffer of kTransferBufferSize bytes: a missing buffer, or a
// count that would not fit it, is a driver error and nothing is sent.
ScsiResult ReadRaw12(ScsiBaseDevice& device, uint8_t* buffer, uint32_t lba, uint32_t count,
                     uint32_t timeoutMs);
ScsiResult Read10(ScsiBaseDevice& device, uint8_t* buffer, uint32_t lba, uint32_t count,
                  uint32_t timeoutMs);
// The vendor audio read (0xD8), sub-code form 3 or CD-DA form 0.
ScsiResult ReadVendorAudio(ScsiBaseDevice& device, uint8_t* buffer, uint32_t lba, uint32_t count,
                           uint8_t form, uint32_t bytesPerSector);
// Two MODE SELECT lists: 2048-byte blocks with the vendor page, then error recovery with
// retry count 10; the result is the second's.
ScsiResult SetDataMode(ScsiBaseDevice& device);
// MODE SELECT for 2352-byte blocks, error recovery 0x11, retry count 0.
ScsiResult SelectAudioBlocks(ScsiBaseDevice& device);
// The disc poll both drives run: returns the next disc state. The master drive keeps 4 after
// a good poll and reports an unreadable table of contents as 8; the analyzer takes 4 back to 2
// and reports such a disc as none.
uint32_t PollDiscState(ScsiBaseDevice& device, uint32_t state, bool masterRules);

// Shows the formatted sense text of a failed result in a box of the type (icon flags).
void ShowSenseText(ScsiResult result, uint32_t type = 0);

// Runs a block and stores its result.
ScsiResult Run(ScsiBaseDevice& device, const uint8_t* cdb, uint32_t cdbLength, uint8_t* buffer,
               uint32_t length, uint8_t direction, uint32_t timeoutMs);
// As Run, into the transfer buffer; refused when the buffer is missing or too small.
ScsiResult RunBulk(ScsiBaseDevice& device, const uint8_t* cdb, uint32_t cdbLength, uint8_t* buffer,
                   uint64_t length, uint32_t timeoutMs);

} // namespace rvk::CdCommands
