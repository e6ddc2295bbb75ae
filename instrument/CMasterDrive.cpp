/*
 * Sends the master drive's commands through the shared CdCommands helpers, with one transfer
 * buffer held from construction to destruction. Sector reads leave their data in that buffer, so a
 * caller must use it before the next read. ReadCdda picks its command by an int that belongs to
 * the creator, held by reference; SetAudioMode probes with it and may flip it.
 */
#include "CMasterDrive.h"

#include "CRVKDevice.h"
#include "CdCommands.h"
#include "DriveBuffer.h"

using namespace rvk::CdCommands;

CMasterDrive::CMasterDrive(int& masterDriveReadCd) : m_masterDriveReadCd(masterDriveReadCd) {
    m_pTransferBuffer = rvk::AcquireTransferBuffer(m_bufferRequest);
}

CMasterDrive::~CMasterDrive() {
    rvk::ReleaseTransferBuffer(m_bufferRequest, m_pTransferBuffer);
}

ScsiResult CMasterDrive::ReadRaw12(uint32_t lba, uint32_t count) {
    return rvk::CdCommands::ReadRaw12(*this, m_pTransferBuffer, lba, count, m_longTimeout);
}

ScsiResult CMasterDrive::Read10(uint32_t lba, uint32_t count) {
    return rvk::CdCommands::Read10(*this, m_pTransferBuffer, lba, count, m_longTimeout);
}

ScsiResult CMasterDrive::ReadCapacity(uint32_t* lastLba, uint32_t* blockLength) {
    return rvk::CdCommands::ReadCapacity(*this, lastLba, blockLength);
}

ScsiResult CMasterDrive::ReadCdda(uint32_t lba, uint32_t count, bool showError) {
    ScsiResult result;
    if (m_masterDriveReadCd) {
        // READ CD: any sector type, user data only, no sub-channel.
        uint8_t cdb[12] = {0xBE, 0x00};
        rvk::PutBe32(cdb + 2, lba);
        cdb[6] = uint8_t(count >> 16);
        cdb[7] = uint8_t(count >> 8);
        cdb[8] = uint8_t(count);
        cdb[9] = 0x10;
        // The command block carries only the low 24 bits of count, so the length is masked alike:
        // a count of 0x1000002 asks for 2 sectors and expects 2.
        result = RunBulk(*this, cdb, sizeof cdb, m_pTransferBuffer,
                         uint64_t(count & 0xFFFFFF) * kRawSectorSize, m_longTimeout);
    } else {
        result = ReadVendorAudio(*this, m_pTransferBuffer, lba, count, 0x00, kRawSectorSize);
    }
    if (showError && result != SCSI_OK) ShowSenseText(result);
    return result;
}

ScsiResult CMasterDrive::SetDataMode() {
    return rvk::CdCommands::SetDataMode(*this);
}

ScsiResult CMasterDrive::SetAudioMode() {
    SelectAudioBlocks(*this);
    ScsiResult probe = ReadCdda(0, 1, true);
    // There is no second probe: the caller still gets the refusal, and the next ReadCdda uses the
    // other command.
    if (probe == SCSI_ILLEGAL_REQUEST) m_masterDriveReadCd = !m_masterDriveReadCd;
    return probe;
}

uint32_t CMasterDrive::PollDiscState() {
    m_state = rvk::CdCommands::PollDiscState(*this, m_state, true);
    return m_state;
}
