#pragma once
// A plain CD/DVD drive, the master drive of a verification: READ CD (0xBE) for user data, or
// ILLEGAL REQUEST for it when the bench says so; the vendor CD-DA read (0xD8, byte 10 = 0);
// audio reads shifted by the drive's read offset.
#include "CdDrive.h"

namespace rvk::emulator {

class PlainDrive : public CdDrive {
public:
    PlainDrive(DriveIdentity identity, bool readCd, int32_t readOffsetSamples);

    const CommandTable& Commands() const override;

protected:
    bool ExecuteModel(const ScsiCommand& command, ScsiResponse& response) override;

private:
    bool m_readCd;
    int32_t m_readOffset;
};

} // namespace rvk::emulator
