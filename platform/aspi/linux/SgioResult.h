#pragma once
// Turning what SG_IO reported into the three status bytes, the data count and the sense count
// of an execute-command block. Kept apart from the ioctl so that every case can be checked
// from a table without a drive.
#include <cstdint>
#include <string>

namespace rvk::aspi::sgio {

// What one SG_IO call left behind.
struct SgioOutcome {
    int error = 0;             // errno of the open or the ioctl; 0 when SG_IO ran the command
    bool openFailed = false;   // the error is the open's
    uint8_t status = 0;        // SCSI status byte
    uint8_t maskedStatus = 0;  // the kernel's (status & 0x3E) >> 1
    uint16_t hostStatus = 0;   // DID_* of the host adapter driver
    uint16_t driverStatus = 0; // DRIVER_* of the mid-layer
    uint32_t dxferLen = 0;     // bytes offered to the kernel
    int32_t resid = 0;         // dxferLen minus the bytes actually moved
    uint8_t senseWritten = 0;  // sense bytes the kernel wrote
};

// What the completion writes into the caller's block.
struct AspiCompletion {
    uint8_t status = 0;     // SRB_Status: SS_COMP or SS_ERR
    uint8_t haStat = 0;     // SRB_HaStat
    uint8_t targStat = 0;   // SRB_TargStat
    uint32_t dataBytes = 0; // bytes to copy into the caller's buffer (data in)
    uint8_t senseBytes = 0; // bytes to copy into SenseArea
};

// Linux host byte values (scsi.h); spelled out here so that the table does not depend on which
// kernel headers happen to define them.
enum : uint16_t {
    kDidOk = 0x00,
    kDidNoConnect = 0x01,
    kDidBusBusy = 0x02,
    kDidTimeOut = 0x03,
    kDidBadTarget = 0x04,
    kDidAbort = 0x05,
    kDidParity = 0x06,
    kDidError = 0x07,
    kDidReset = 0x08,
    kDidTransportDisrupted = 0x0E,
    kDidTransportFailfast = 0x0F,
};
enum : uint16_t { kDriverTimeout = 0x06, kDriverSense = 0x08 };

// The host adapter status for a host byte.
uint8_t HostStatusToHaStat(uint16_t hostStatus);

// bufLen is the caller's SRB_BufLen, senseLen its SRB_SenseLen.
AspiCompletion MapSgioResult(const SgioOutcome& outcome, uint32_t bufLen, uint8_t senseLen);

// For the trace: "SG_IO failed: EPERM (Operation not permitted)", or the bytes the kernel
// reported, "status 02 host 0000 driver 0008 resid 60 sense 18".
std::string DescribeOutcome(const SgioOutcome& outcome);

} // namespace rvk::aspi::sgio
