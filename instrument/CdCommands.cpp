/*
 * Builds the command blocks for capacity, sector reads and mode selection and sends them through
 * Run, which stores the outcome in the device. Bulk reads pass through RunBulk first, which checks
 * their size against the transfer buffer. PollDiscState works differently: it sends a
 * TestUnitReady and maps the old state and the sense data to a new state, which the caller passes
 * in again at the next poll.
 */
#include "CdCommands.h"

#include "DriveBuffer.h"
#include "framework/MessageBox.h"

#include <cstring>

namespace rvk::CdCommands {

ScsiResult Run(ScsiBaseDevice& device, const uint8_t* cdb, uint32_t cdbLength, uint8_t* buffer,
               uint32_t length, uint8_t direction, uint32_t timeoutMs) {
    // The caller gets its own command's result: another thread's command on the same drive may
    // set the shared one meanwhile.
    const ScsiResult result =
        device.ExecuteCdb(cdb, cdbLength, buffer, length, direction, timeoutMs);
    device.m_result = result;
    return result;
}

ScsiResult RunBulk(ScsiBaseDevice& device, const uint8_t* cdb, uint32_t cdbLength, uint8_t* buffer,
                   uint64_t length, uint32_t timeoutMs) {
    // Never read into a missing buffer or past the end of the one there is.
    if (!buffer || length > kTransferBufferSize) {
        // The refusal is stored too, so a caller that reads m_result does not see an older
        // command's success.
        device.m_result = SCSI_DRIVER_ERROR;
        return device.m_result;
    }
    // The cast loses nothing, since the length is at most 65536 here.
    return Run(device, cdb, cdbLength, buffer, uint32_t(length), SRB_DIR_IN, timeoutMs);
}

ScsiResult ReadCapacity(ScsiBaseDevice& device, uint32_t* lastLba, uint32_t* blockLength) {
    static const uint8_t cdb[10] = {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    uint8_t reply[8] = {};
    ScsiResult result =
        Run(device, cdb, sizeof cdb, reply, sizeof reply, SRB_DIR_IN, device.m_shortTimeout);
    // A reply of 00 05 7E 3F 00 00 08 00 gives last LBA 359999 and block length 2048.
    if (lastLba) *lastLba = GetBe32(reply);
    if (blockLength) *blockLength = GetBe32(reply + 4);
    return result;
}

ScsiResult ReadRaw12(ScsiBaseDevice& device, uint8_t* buffer, uint32_t lba, uint32_t count,
                     uint32_t timeoutMs) {
    uint8_t cdb[12] = {0xA8, 0};
    PutBe32(cdb + 2, lba);
    PutBe32(cdb + 6, count);
    // The 64-bit product cannot wrap to a small value and slip past the limit. 27 sectors (63504
    // bytes) fit; 28 (65856 bytes) are refused.
    return RunBulk(device, cdb, sizeof cdb, buffer, uint64_t(count) * kRawSectorSize, timeoutMs);
}

ScsiResult Read10(ScsiBaseDevice& device, uint8_t* buffer, uint32_t lba, uint32_t count,
                  uint32_t timeoutMs) {
    uint8_t cdb[10] = {0x28, 0};
    PutBe32(cdb + 2, lba);
    // The count field has two bytes, so the same mask is used for the length below and both agree.
    // 32 sectors fill the buffer exactly.
    PutBe16(cdb + 7, count & 0xFFFF);
    return RunBulk(device, cdb, sizeof cdb, buffer, uint64_t(count & 0xFFFF) * kDataSectorSize,
                   timeoutMs);
}

ScsiResult ReadVendorAudio(ScsiBaseDevice& device, uint8_t* buffer, uint32_t lba, uint32_t count,
                           uint8_t form, uint32_t bytesPerSector) {
    // The LUN goes in the top three bits of byte 1: LUN 2 gives 0x40.
    uint8_t cdb[12] = {0xD8, uint8_t(device.m_lun << 5)};
    PutBe32(cdb + 2, lba);
    PutBe32(cdb + 6, count);
    cdb[10] = form;
    // Only bytesPerSector sizes the transfer, so it must match what the drive returns for the
    // form.
    return RunBulk(device, cdb, sizeof cdb, buffer, uint64_t(count) * bytesPerSector,
                   device.m_longTimeout);
}

namespace {
ScsiResult ModeSelect(ScsiBaseDevice& device, const uint8_t* list, uint8_t length) {
    const uint8_t cdb[6] = {0x15, 0, 0, 0, length, 0};
    // Run takes a writable buffer, so the constant list is copied. A list may not exceed these 32
    // bytes; the ones used have 16 and 20.
    uint8_t data[32];
    std::memcpy(data, list, length);
    return Run(device, cdb, sizeof cdb, data, length, SRB_DIR_OUT, device.m_shortTimeout);
}
} // namespace

ScsiResult SetDataMode(ScsiBaseDevice& device) {
    // Four header bytes announce an 8-byte block descriptor, whose last three bytes are the block
    // length: 00 08 00 is 2048. The mode page follows.
    static const uint8_t first[16] = {0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00,
                                      0x00, 0x00, 0x08, 0x00, 0x31, 0x02, 0x06, 0x00};
    static const uint8_t second[20] = {0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                       0x08, 0x00, 0x01, 0x06, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00};
    // The second list is sent whatever becomes of the first.
    ModeSelect(device, first, sizeof first);
    return ModeSelect(device, second, sizeof second);
}

ScsiResult SelectAudioBlocks(ScsiBaseDevice& device) {
    static const uint8_t list[20] = {0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                     0x09, 0x30, 0x01, 0x06, 0x11, 0x00, 0x01, 0x00, 0x00, 0x00};
    return ModeSelect(device, list, sizeof list);
}

uint32_t PollDiscState(ScsiBaseDevice& device, uint32_t state, bool masterRules) {
    // States 32 and above are busy values: nothing is sent.
    if (state >= 32) return state;
    if (device.TestUnitReady() == SCSI_OK) {
        // A new disc needs two good polls to settle: 0 or 16 goes to 2, then 2 goes to 1, where it
        // stays while polls succeed.
        if (state == 0 || state == 16 || (state == 4 && !masterRules)) return 2;
        if (state == 2) return 1;
        return state;
    }
    // A failed poll of a settled disc gives 4 whatever the sense says; the next poll looks at the
    // cause.
    if (state == 1) return 4;
    // m_sense is fresh only after a check condition, so the status is tested first. Key 2 is not
    // ready; the additional code then tells a drive not yet ready (0x04) from no medium (0x3A) and
    // an unreadable table of contents (0x57).
    if (device.m_aspiStatus == ASPI_CHECK_CONDITION && device.m_sense[2] == 0x02) {
        if (device.m_sense[12] == 0x04) return 16;
        if (device.m_sense[12] == 0x3A) return 0;
        if (device.m_sense[12] == 0x57) return masterRules ? 8 : 0;
    }
    // Failures with other causes leave the state as it was.
    return state;
}

void ShowSenseText(ScsiResult result, uint32_t type) {
    char text[256];
    ScsiBaseDevice::FormatSenseText(result, text, sizeof text);
    rvk::framework::AfxMessageBox(text, type);
}

} // namespace rvk::CdCommands
