/*
 * Builds the analyzer's command blocks and runs them through the shared Run and RunBulk helpers,
 * and drives its tray by single bytes on a serial line. Results land in one of three places: the
 * caller's memory, small member arrays such as m_isrc, or the single transfer buffer, which the
 * next bulk read overwrites. Measurement commands share one opcode and go through Measure. The
 * serial path is separate from the SCSI one and shows its own error messages.
 */
#include "CRVKDevice.h"

#include "CdCommands.h"
#include "DriveBuffer.h"
#include "MediaMode.h"
#include "framework/CloseGuard.h"
#include "framework/MessageBox.h"
#include "framework/MessagePump.h"
#include "serial/Serial.h"
#include "sync/Event.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

using namespace rvk::CdCommands;
namespace serial = rvk::serial;

namespace {
// One flag for the whole process: it changes ReadFullToc for every CRVKDevice, including those
// already created.
std::atomic<bool> g_oldTocForm{false};

// Error bits of the communication error word that make a timed-out write a failure: every
// one but the receive-parity bit.
constexpr uint32_t kTxErrorBits = 0x9F1B;
} // namespace

void CRVKDevice::SetOldTocForm(bool on) {
    g_oldTocForm = on;
}

// The port is borrowed: the destructor gives back the transfer buffer but leaves the port open for
// its owner.
CRVKDevice::CRVKDevice(serial::PortHandle analyzerPort) : m_hSerialPort(analyzerPort) {
    m_pTransferBuffer = rvk::AcquireTransferBuffer(m_bufferRequest);
}

CRVKDevice::~CRVKDevice() {
    rvk::ReleaseTransferBuffer(m_bufferRequest, m_pTransferBuffer);
}

ScsiResult CRVKDevice::ReadCapacity(uint32_t* lastLba, uint32_t* blockLength) {
    return rvk::CdCommands::ReadCapacity(*this, lastLba, blockLength);
}

ScsiResult CRVKDevice::ReadFullToc(uint32_t session, uint8_t* out, uint32_t length,
                                   uint32_t* tocLength) {
    // A longer request is cut to 1203 bytes, and the same n then bounds the clearing, the
    // allocation length and the transfer, so the three cannot disagree.
    const uint32_t n = std::min<uint32_t>(length, 1203);
    if (out) std::memset(out, 0, n);
    uint8_t cdb[10] = {0x43, 0, 0x02, 0, 0, 0, uint8_t(session), 0, 0, 0};
    rvk::PutBe16(cdb + 7, n);
    // The old form moves the format code out of byte 2 into the top two bits of the last byte:
    // format 2 shifted left by six is 0x80.
    if (g_oldTocForm) {
        cdb[2] = 0;
        cdb[9] = 0x80;
    }
    ScsiResult result = Run(*this, cdb, sizeof cdb, out, n, SRB_DIR_IN, m_shortTimeout);
    // The length is taken only when the request completed and both of its bytes were asked for;
    // otherwise the caller's value stays as it was. It is big-endian: 0x01, 0x2E gives 302.
    if (tocLength && m_aspiStatus == 0 && out && n >= 2)
        *tocLength = uint32_t(out[0]) << 8 | out[1];
    return result;
}

ScsiResult CRVKDevice::ReadAtip(uint8_t* out) {
    if (out) std::memset(out, 0, 28);
    static const uint8_t cdb[10] = {0x43, 0, 0x04, 0, 0, 0, 0, 0, 0x1C, 0};
    return Run(*this, cdb, sizeof cdb, out, 28, SRB_DIR_IN, m_shortTimeout);
}

ScsiResult CRVKDevice::ReadCdText() {
    // The allocation length 0x10, 0x00 is 4096 and must match the length handed to RunBulk.
    static const uint8_t cdb[10] = {0x43, 0, 0x05, 0, 0, 0, 0, 0x10, 0x00, 0};
    return RunBulk(*this, cdb, sizeof cdb, m_pTransferBuffer, 4096, m_shortTimeout);
}

ScsiResult CRVKDevice::ReadRaw12(uint32_t lba, uint32_t count) {
    return rvk::CdCommands::ReadRaw12(*this, m_pTransferBuffer, lba, count, m_longTimeout);
}

ScsiResult CRVKDevice::Read10(uint32_t lba, uint32_t count) {
    return rvk::CdCommands::Read10(*this, m_pTransferBuffer, lba, count, m_shortTimeout);
}

namespace {
bool Holds(CRVKDevice& device, std::span<uint8_t> into, uint32_t count, uint32_t blockSize) {
    // The product is formed in 64 bits, since a large count would wrap in 32 and pass as small.
    // The refusal is stored in m_result as well, where the callers pick it up.
    if (uint64_t(count) * blockSize <= into.size()) return true;
    device.m_result = SCSI_DRIVER_ERROR;
    return false;
}
} // namespace

ScsiResult CRVKDevice::ReadRaw12(uint32_t lba, uint32_t count, std::span<uint8_t> into) {
    if (!Holds(*this, into, count, kRawSectorSize)) return m_result;
    return rvk::CdCommands::ReadRaw12(*this, into.data(), lba, count, m_longTimeout);
}

ScsiResult CRVKDevice::Read10(uint32_t lba, uint32_t count, std::span<uint8_t> into) {
    // READ(10) has a 16-bit block count, so only those bits are measured against the buffer:
    // 0x10001 is checked as one block.
    if (!Holds(*this, into, count & 0xFFFF, kDataSectorSize)) return m_result;
    return rvk::CdCommands::Read10(*this, into.data(), lba, count, m_shortTimeout);
}

ScsiResult CRVKDevice::ReadCdda(uint32_t lba, uint32_t count, bool showError,
                                std::span<uint8_t> into) {
    // A refused buffer takes the same way out as a failed read, so showError applies to both.
    const ScsiResult result =
        Holds(*this, into, count, kRawSectorSize)
            ? ReadVendorAudio(*this, into.data(), lba, count, 0x00, kRawSectorSize)
            : m_result;
    if (showError && result != SCSI_OK) ShowSenseText(result);
    return result;
}

ScsiResult CRVKDevice::Seek(uint32_t lba) {
    uint8_t cdb[10] = {0x2B, 0};
    rvk::PutBe32(cdb + 2, lba);
    return Run(*this, cdb, sizeof cdb, nullptr, 0, 0, m_longTimeout);
}

ScsiResult CRVKDevice::ReadMcn() {
    // Cleared first, as in ReadPosition and ReadIsrc, so that an answer from an earlier disc or
    // track cannot be taken for this one.
    std::memset(m_mcn, 0, sizeof m_mcn);
    static const uint8_t cdb[10] = {0x42, 0, 0x40, 0x02, 0, 0, 0, 0, 0x18, 0};
    return Run(*this, cdb, sizeof cdb, m_mcn, sizeof m_mcn, SRB_DIR_IN, m_shortTimeout);
}

ScsiResult CRVKDevice::ReadPosition() {
    std::memset(m_position, 0, sizeof m_position);
    static const uint8_t cdb[10] = {0x42, 0, 0x40, 0x01, 0, 0, 0, 0, 0x10, 0};
    return Run(*this, cdb, sizeof cdb, m_position, sizeof m_position, SRB_DIR_IN, m_shortTimeout);
}

ScsiResult CRVKDevice::ReadIsrc(uint32_t track) {
    std::memset(m_isrc, 0, sizeof m_isrc);
    // Noted before the read, so it names the track last asked for even when the read fails.
    m_isrcTrack = track;
    const uint8_t cdb[10] = {0x42, 0, 0x40, 0x03, 0, 0, uint8_t(track), 0, 0x18, 0};
    return Run(*this, cdb, sizeof cdb, m_isrc, sizeof m_isrc, SRB_DIR_IN, m_longTimeout);
}

ScsiResult CRVKDevice::Reserve() {
    static const uint8_t cdb[6] = {0x16, 0, 0, 0, 0, 0};
    return Run(*this, cdb, sizeof cdb, nullptr, 0, 0, m_shortTimeout);
}

ScsiResult CRVKDevice::Release() {
    static const uint8_t cdb[6] = {0x17, 0, 0, 0, 0, 0};
    return Run(*this, cdb, sizeof cdb, nullptr, 0, 0, m_shortTimeout);
}

ScsiResult CRVKDevice::SetSpeed() {
    // Speed code 4 is never sent: indexes from 4 on skip it.
    const uint8_t code = uint8_t(m_speedIndex < 4 ? m_speedIndex : m_speedIndex + 1);
    // A MODE SELECT list: four zero header bytes, meaning no block descriptor, then page 0x31 with
    // its two bytes. Index 3 sends code 3, index 4 sends 5. The eight bytes must match the length
    // in byte 4 of the command block.
    uint8_t list[8] = {0x00, 0x00, 0x00, 0x00, 0x31, 0x02, code, 0x01};
    static const uint8_t cdb[6] = {0x15, 0, 0, 0, 0x08, 0};
    return Run(*this, cdb, sizeof cdb, list, sizeof list, SRB_DIR_OUT, m_shortTimeout);
}

ScsiResult CRVKDevice::SetDataMode() {
    return rvk::CdCommands::SetDataMode(*this);
}

ScsiResult CRVKDevice::SetAudioMode() {
    return SelectAudioBlocks(*this);
}

ScsiResult CRVKDevice::ReadDiscStructure(uint32_t layer, uint32_t address, uint8_t format,
                                         uint8_t* out) {
    // Only the host's transfer length depends on the format; the command block asks for 0x0804,
    // that is 2052 bytes, in each case. A null out makes the transfer length zero.
    uint32_t length = 2052;
    if (format == 0x01 || format == 0x05 || format == 0xC0)
        length = 8;
    else if (format == 0x0F)
        length = 22;
    uint8_t cdb[12] = {0xAD, 0};
    rvk::PutBe32(cdb + 2, address);
    cdb[6] = uint8_t(layer);
    cdb[7] = format;
    cdb[8] = 0x08;
    cdb[9] = 0x04;
    return Run(*this, cdb, sizeof cdb, out, out ? length : 0, SRB_DIR_IN, m_shortTimeout);
}

ScsiResult CRVKDevice::GetConfiguration(uint32_t requestType, uint32_t startingFeature) {
    // The request type is a two-bit field, hence the mask. The allocation length 0x0020 equals the
    // 32 bytes passed to RunBulk, so a longer feature list is cut off there.
    uint8_t cdb[10] = {0x46, uint8_t(requestType & 3), 0, 0, 0, 0, 0, 0x00, 0x20, 0};
    rvk::PutBe16(cdb + 2, startingFeature & 0xFFFF);
    return RunBulk(*this, cdb, sizeof cdb, m_pTransferBuffer, 32, m_shortTimeout);
}

ScsiResult CRVKDevice::ReadTrackInfo(uint32_t track) {
    const uint8_t cdb[10] = {0x52, 0x01, 0, 0, 0, uint8_t(track), 0, 0, 0x24, 0};
    return RunBulk(*this, cdb, sizeof cdb, m_pTransferBuffer, 36, m_shortTimeout);
}

ScsiResult CRVKDevice::ReadDiscInformation() {
    static const uint8_t cdb[10] = {0x51, 0, 0, 0, 0, 0, 0, 0, 0x24, 0};
    return RunBulk(*this, cdb, sizeof cdb, m_pTransferBuffer, 36, m_shortTimeout);
}

uint32_t CRVKDevice::PollDiscState() {
    // The previous state goes in and the new one is kept, so each poll builds on the last. The
    // final false is where this poll differs from the master drive's.
    m_state = rvk::CdCommands::PollDiscState(*this, m_state, false);
    return m_state;
}

ScsiResult CRVKDevice::ReadSubcode(uint32_t lba, uint32_t count) {
    // Each sector yields 96 bytes here instead of a full raw sector, so the buffer is to be walked
    // in steps of 96.
    return ReadVendorAudio(*this, m_pTransferBuffer, lba, count, 0x03, 96);
}

ScsiResult CRVKDevice::ReadCdda(uint32_t lba, uint32_t count, bool showError) {
    ScsiResult result = ReadVendorAudio(*this, m_pTransferBuffer, lba, count, 0x00, kRawSectorSize);
    if (showError && result != SCSI_OK) ShowSenseText(result);
    return result;
}

namespace {
// Common form of the 0xEA commands. A null out means a command without data: both the length and
// the direction become zero. Commands that read repeat their length in byte10, 0x34 for 52 bytes
// and 0x10 for 16, and it must agree with length.
ScsiResult Measure(CRVKDevice& d, uint8_t sub, uint8_t byte2, uint8_t byte8, uint8_t byte9,
                   uint8_t byte10, uint8_t* out, uint32_t length) {
    const uint8_t cdb[12] = {0xEA, sub, byte2, 0, 0, 0, 0, 0, byte8, byte9, byte10, 0};
    return Run(d, cdb, sizeof cdb, out, out ? length : 0, out ? SRB_DIR_IN : 0, d.m_shortTimeout);
}
} // namespace

ScsiResult CRVKDevice::SetMeasureMode(bool sum1) {
    return Measure(*this, 0x15, 0, 0x01, sum1 ? 0x12 : 0x10, 0, nullptr, 0);
}

ScsiResult CRVKDevice::ClearMeasureMode() {
    return Measure(*this, 0x15, 0, 0, 0, 0, nullptr, 0);
}

ScsiResult CRVKDevice::EndMeasureMode() {
    return Measure(*this, 0x17, 0, 0, 0, 0, nullptr, 0);
}

ScsiResult CRVKDevice::SetAnalogMeasureMode(uint8_t mode) {
    return Measure(*this, 0x15, 0x10, mode, 0, 0, nullptr, 0);
}

ScsiResult CRVKDevice::ReadErrorCounters(uint8_t* out) {
    return Measure(*this, 0x16, 0, 0, 0, 0x34, out, 52);
}

ScsiResult CRVKDevice::ReadAnalogValues(uint8_t* out) {
    return Measure(*this, 0x16, 0x10, 0, 0, 0x10, out, 16);
}

ScsiResult CRVKDevice::StartBlankScan(uint32_t start, uint32_t end) {
    uint8_t cdb[12] = {0xF3, 0x1F, 0x03, 0x01};
    // Packs an address into three bytes in the form the medium uses: a 24-bit big-endian number
    // for DVD, otherwise plain binary minutes, seconds and frames, not BCD. Address 10000 becomes
    // 2, 13, 25, as 2 * 4500 + 13 * 75 + 25 = 10000.
    auto put = [](uint8_t* p, uint32_t address) {
        if (MediaMode == kMediaDvd) {
            p[0] = uint8_t(address >> 16);
            p[1] = uint8_t(address >> 8);
            p[2] = uint8_t(address);
        } else {
            // Minutes, seconds and frames of the address as given: no 150-sector offset.
            p[0] = uint8_t(address / 4500);
            p[1] = uint8_t((address % 4500) / 75);
            p[2] = uint8_t(address % 75);
        }
    };
    put(cdb + 4, start);
    put(cdb + 7, end);
    return Run(*this, cdb, sizeof cdb, nullptr, 0, 0, m_scanTimeout);
}

ScsiResult CRVKDevice::StopScan() {
    static const uint8_t cdb[12] = {0xF3, 0x1F, 0x04, 0};
    return Run(*this, cdb, sizeof cdb, nullptr, 0, 0, m_shortTimeout);
}

ScsiResult CRVKDevice::ReadBlankScanResults(uint8_t* out) {
    // Byte 9 holds 0xD0, the same 208 bytes that out must have room for.
    static const uint8_t cdb[12] = {0xF5, 0, 0, 0x0C, 0, 0, 0, 0, 0, 0xD0, 0, 0};
    return Run(*this, cdb, sizeof cdb, out, out ? 208 : 0, SRB_DIR_IN, m_shortTimeout);
}

// Writes one byte with overlapped I/O and waits up to half a second for it. The outcome is settled
// in stages: an immediate completion, the event, or, after a time-out, the line's error bits and
// finally the cancelled write itself.
int CRVKDevice::SendSerialCommand(uint8_t command) {
    rvk::sync::Event event(false);
    if (!event.Valid()) {
        rvk::framework::AfxMessageBox("Create Event Failed");
        return 1;
    }
    serial::Overlapped ov;
    ov.hEvent = event.Handle();
    // Starts as failure, so a wait that neither signals nor times out also returns 1.
    int result = 1;
    uint32_t written = 0;
    serial::IoResult io = serial::WritePort(m_hSerialPort, &command, 1, &ov, &written);
    if (io == serial::IoResult::Completed) {
        result = written == 1 ? 0 : 1;
    } else if (io == serial::IoResult::Failed) {
        rvk::framework::AfxMessageBox("WriteFile Error");
        result = 1;
    } else {
        rvk::sync::WaitResult wait = event.Wait(500);
        if (wait == rvk::sync::WaitResult::Signaled) {
            // A write that ran into its time-out completes with nothing sent: a failure.
            result =
                serial::GetOverlappedResult(m_hSerialPort, &ov, &written, false) && written == 1
                    ? 0
                    : 1;
        } else if (wait == rvk::sync::WaitResult::Timeout) {
            uint32_t errors = 0;
            // Fetches the line's error word and also clears it, so errors must be tested from this
            // one copy.
            serial::ClearCommError(m_hSerialPort, &errors, nullptr);
            if (errors & kTxErrorBits) {
                char text[32];
                std::snprintf(text, sizeof text, "Tx Error: %X", errors);
                rvk::framework::AfxMessageBox(text);
                result = 1;
            } else {
                // Only a receive-parity error, or none: no message. Whether the byte went
                // out is known once the write is cancelled below.
                result = -1;
            }
        }
    }
    serial::CancelIo(m_hSerialPort);
    // The value -1 is internal and never returned. Waiting for the cancelled write to finish shows
    // whether the byte left before the cancel: if so the command counts as sent, and repeating it
    // could move the tray twice.
    if (result == -1) {
        written = 0;
        bool done = serial::GetOverlappedResult(m_hSerialPort, &ov, &written, true);
        result = done && written == 1 ? 0 : 1;
    }
    serial::PurgeComm(m_hSerialPort, serial::PURGE_TXABORT);
    return result;
}

bool CRVKDevice::TrayOpen() {
    // Sense bytes mean something only after a check condition, so any other failure answers false
    // before they are looked at.
    if (TestUnitReady() == SCSI_OK || m_aspiStatus != ASPI_CHECK_CONDITION) return false;
    // Sense key 2 with code 0x3A, 0x02 is "medium not present, tray open"; an empty but closed
    // drive reports another qualifier and gives false.
    return (m_sense[2] & 0x0F) == 0x02 && m_sense[12] == 0x3A && m_sense[13] == 0x02;
}

int CRVKDevice::MoveTray(bool /*open*/, bool noWait) {
    // The same byte serves for opening and closing, which is why the direction is ignored; a
    // caller that needs a certain position has to check the tray's state first.
    SendSerialCommand(kAnalyzerTray);
    if (!noWait) {
        // Messages are dispatched during the two seconds, so other handlers can run before this
        // returns. The guard's scope covers just that wait.
        rvk::framework::CloseGuard closeLater;
        rvk::framework::WaitAndPumpMessages(2000);
    }
    return 0;
}
