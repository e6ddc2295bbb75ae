#pragma once
// The master drive of verification: a plain CD/DVD drive with seven of the analyzer's
// commands. Its sector reads wait up to two minutes, its poll reports an unreadable TOC, and
// it reads audio with READ CD unless the drive refuses that.
#include <cstdint>

#include "ScsiBaseDevice.h"
#include "aspi/Aspi.h"

class CMasterDrive : public ScsiBaseDevice {
public:
    // masterDriveReadCd: the main frame's choice of audio read (1 READ CD, 0 the vendor
    // read), switched here when the drive refuses the one in use.
    explicit CMasterDrive(int& masterDriveReadCd);
    ~CMasterDrive();

    ScsiResult ReadRaw12(uint32_t lba, uint32_t count);
    ScsiResult Read10(uint32_t lba, uint32_t count);
    ScsiResult ReadCapacity(uint32_t* lastLba, uint32_t* blockLength);
    ScsiResult ReadCdda(uint32_t lba, uint32_t count, bool showError);
    ScsiResult SetDataMode();
    ScsiResult SetAudioMode();
    uint32_t PollDiscState();

    uint32_t m_state = 0;
    // The analyzer's speed index, taken at the start of a verification; kept only, never sent
    // to the drive.
    uint32_t m_speedIndex = 0;
    ASPI32BUFF m_bufferRequest{};
    uint8_t* m_pTransferBuffer = nullptr;

private:
    int& m_masterDriveReadCd;
};
