#pragma once
// Names of the SCSI and MMC commands the program sends, for the trace.
#include <cstdint>
#include <string>

namespace rvk::trace {

// "READ TOC/PMA/ATIP"; "VENDOR D8" for the vendor-specific range C0-FF, "OPCODE 9F" for any
// other opcode missing from the table.
std::string ScsiOpcodeName(uint8_t opcode);

} // namespace rvk::trace
