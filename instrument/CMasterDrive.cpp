#include "CMasterDrive.h"

#include "CRVKDevice.h"
#include "CdCommands.h"
#include "DriveBuffer.h"

using namespace CdCommands;

CMasterDrive::CMasterDrive(int& masterDriveReadCd) : m_masterDriveReadCd(masterDriveReadCd) {
    m_pTransferBuffer = AcquireTransferBuffer(m_bufferRequest);
}

CMasterDrive::~CMasterDrive() {
    ReleaseTransferBuffer(m_bufferRequest, m_pTransferBuffer);
}

ScsiResult CMasterDrive::ReadRaw12(uint32_t lba, uint32_t count) {
    return CdCommands::ReadRaw12(*this, m_pTransferBuffer, lba, count, m_longTimeout);
}

ScsiResult CMasterDrive::Read10(uint32_t lba, uint32_t count) {
    return CdCommands::Read10(*this, m_pTransferBuffer, lba, count, m_longTimeout);
}

ScsiResult CMasterDrive::ReadCapacity(uint32_t* lastLba, uint32_t* blockLength) {
    return CdCommands::ReadCapacity(*this, lastLba, blockLength);
}

ScsiResult CMasterDrive::ReadCdda(uint32_t lba, uint32_t count, bool showError) {
    ScsiResult result;
    if (m_masterDriveReadCd) {
        // READ CD: any sector type, user data only, no sub-channel.
        uint8_t cdb[12] = {0xBE, 0x00};
        PutBe32(cdb + 2, lba);
        cdb[6] = uint8_t(count >> 16);
        cdb[7] = uint8_t(count >> 8);
        cdb[8] = uint8_t(count);
        cdb[9] = 0x10;
        result = RunBulk(*this, cdb, sizeof cdb, m_pTransferBuffer,
                         uint64_t(count & 0xFFFFFF) * kRawSectorSize, m_longTimeout);
    } else {
        result = ReadVendorAudio(*this, m_pTransferBuffer, lba, count, 0x00, kRawSectorSize);
    }
    if (showError && result != SCSI_OK) ShowSenseText(result);
    return result;
}

ScsiResult CMasterDrive::SetDataMode() {
    return CdCommands::SetDataMode(*this);
}

ScsiResult CMasterDrive::SetAudioMode() {
    SelectAudioBlocks(*this);
    ScsiResult probe = ReadCdda(0, 1, true);
    if (probe == SCSI_ILLEGAL_REQUEST) m_masterDriveReadCd = !m_masterDriveReadCd;
    return probe;
}

uint32_t CMasterDrive::PollDiscState() {
    if (m_state >= kStateBusy) return m_state;
    if (TestUnitReady() == SCSI_OK) {
        // Unlike the analyzer's poll, 4 stays 4 until a failure moves it on.
        if (m_state == kStateNoDisc || m_state == kStateBecomingReady)
            m_state = kStateNewDisc;
        else if (m_state == kStateNewDisc)
            m_state = kStateReady;
    } else if (m_state == kStateReady) {
        m_state = kStateDiscRemoved;
    } else if (m_aspiStatus == ASPI_CHECK_CONDITION && m_sense[2] == 0x02) {
        if (m_sense[12] == 0x04)
            m_state = kStateBecomingReady;
        else if (m_sense[12] == 0x3A)
            m_state = kStateNoDisc;
        else if (m_sense[12] == 0x57)
            m_state = kStateTocUnreadable;
    }
    return m_state;
}
