#pragma once
// The result of every drive command: 0 success, otherwise a code in bits 16 and up.
#include <cstdint>

using ScsiResult = uint32_t;

enum : ScsiResult {
    SCSI_OK = 0,
    SCSI_NOT_READY = 0x20000,
    SCSI_MEDIUM_ERROR = 0x30000,
    SCSI_HARDWARE_ERROR = 0x40000,
    SCSI_ILLEGAL_REQUEST = 0x50000,
    SCSI_UNIT_ATTENTION = 0x60000,
    SCSI_FILEMARK = 0x100000,
    SCSI_END_OF_MEDIUM = 0x110000,
    SCSI_INCORRECT_LENGTH = 0x120000,
    SCSI_DRIVER_ERROR = 0x140000,
    SCSI_UNKNOWN = 0x150000,
};
