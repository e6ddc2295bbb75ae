/*
 * Sends SCSI commands to one attached drive and turns the ASPI status and sense data into a
 * ScsiResult. ExecuteCdb hands the command to m_commandRunner when one is set, otherwise straight
 * to ExecuteHere, which locks the drive, runs the request with the record's retries, decodes,
 * traces and unlocks. The request, status and sense are shared by all commands on the object and
 * are written under m_mutex. Attach must bind a record before anything can be sent; the record is
 * borrowed and is not deleted here.
 */
#include "ScsiBaseDevice.h"

#include "CScsiDevice.h"
#include "sync/Clock.h"
#include "trace/ScsiOpcodeName.h"
#include "trace/Trace.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

// Indexed by the upper 16 bits of a ScsiResult. Entries 0 to 15 follow the SCSI sense keys, so key
// 3 (0x30000) reads "Medium Error". Readers clamp the index to 21, the last entry, so the order
// and the size must both stay.
const char* const ScsiResultText[22] = {
    "No Sense",
    "Recovered Error",
    "Not Ready",
    "Medium Error",
    "Hardware Error",
    "Illegal Request",
    "Unit Attention",
    "Data Protect",
    "Blank Check",
    "Vendor Specific",
    "Copy Aborted",
    "Aborted Command",
    "Equal",
    "Volume Overflow",
    "Miscompare",
    "Reserved",
    "Filemark Encountered",
    "End of Medium",
    "Incorrect Length",
    "System Error",
    "Driver Error",
    "Unknown",
};

namespace {

const uint8_t kTestUnitReadyCdb[6] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

const char* DirectionName(uint8_t direction) {
    if (direction & SRB_DIR_IN) return "in";
    if (direction & SRB_DIR_OUT) return "out";
    return "none";
}

std::string ResultText(ScsiResult result) {
    return rvk::trace::Format("result %04X (%s)", result,
                              ScsiResultText[std::min<size_t>(result >> 16, 21)]);
}

// "scsi 0:0:0 INQUIRY [12 00 00 00 60 00] in 96: " and what became of it.
void TraceCommand(const ScsiBaseDevice& device, const uint8_t* cdb, uint32_t cdbLength,
                  uint32_t bufferLength, uint8_t direction, const std::string& outcome) {
    // A missing or empty command block is traced as EMPTY, and a null pointer is never read.
    std::string name = cdbLength && cdb ? rvk::trace::ScsiOpcodeName(cdb[0]) : "EMPTY";
    rvk::trace::Write(rvk::trace::Format("scsi %u:%u:%u %s [%s] %s %u: %s", device.m_haId,
                                         device.m_target, device.m_lun, name.c_str(),
                                         rvk::trace::HexBytes(cdb, cdb ? cdbLength : 0).c_str(),
                                         DirectionName(direction), bufferLength, outcome.c_str()));
}

void TraceNotSent(const ScsiBaseDevice& device, const uint8_t* cdb, uint32_t cdbLength,
                  uint32_t bufferLength, uint8_t direction, const char* why, ScsiResult result) {
    // Tested before any formatting, so a disabled trace costs no string building.
    if (!rvk::trace::Enabled()) return;
    TraceCommand(device, cdb, cdbLength, bufferLength, direction,
                 rvk::trace::Format("not sent (%s) ", why) + ResultText(result));
}

// After the command ran: the request's status bytes, the sense when there is some, the result.
void TraceRan(const ScsiBaseDevice& device, const uint8_t* cdb, uint32_t cdbLength,
              uint32_t bufferLength, uint8_t direction, ScsiResult result,
              std::chrono::steady_clock::time_point start) {
    if (!rvk::trace::Enabled()) return;
    const std::string elapsed = rvk::trace::ElapsedSince(start);
    // The request, status and sense read here are the shared ones, so ExecuteHere calls this
    // before it unlocks the mutex.
    const SRB_ExecSCSICmd& srb = device.m_request.Exec();
    std::string outcome = rvk::trace::Format("timeout %u ms, aspi %u srb %02X ha %02X target %02X",
                                             device.m_lastTimeoutMs, device.m_aspiStatus,
                                             srb.SRB_Status, srb.SRB_HaStat, srb.SRB_TargStat);
    if (device.m_request.WaitExpired()) outcome += " wait expired";
    if (device.m_aspiStatus == ASPI_CHECK_CONDITION)
        outcome += rvk::trace::Format(" sense %02X/%02X/%02X", device.m_sense[2] & 0x0F,
                                      device.m_sense[12], device.m_sense[13]);
    outcome += " " + ResultText(result) + " " + elapsed;
    TraceCommand(device, cdb, cdbLength, bufferLength, direction, outcome);
}

} // namespace

ScsiBaseDevice::ScsiBaseDevice() = default;

ScsiBaseDevice::~ScsiBaseDevice() {
    if (m_bAttached) {
        m_pRecord = nullptr;
        m_bAttached = false;
    }
    m_mutex.Close();
}

ScsiResult ScsiBaseDevice::Attach(CScsiDevice* record) {
    // A second Attach is refused and leaves the present record and m_result untouched.
    if (m_bAttached) return SCSI_DRIVER_ERROR;
    if (!record) {
        m_result = SCSI_DRIVER_ERROR;
        return m_result;
    }
    // The record and the address must be set before the inquiry, because LockForCommand refuses a
    // device without a record.
    m_pRecord = record;
    m_bAttached = true;
    m_haId = record->m_haId;
    m_target = record->m_target;
    m_lun = record->m_lun;
    ScsiResult result = Inquiry(m_inquiry, sizeof m_inquiry);
    // A drive that fails its inquiry is let go again, so a failed Attach can be retried.
    if (result != SCSI_OK) {
        m_pRecord = nullptr;
        m_bAttached = false;
    }
    return result;
}

ScsiResult ScsiBaseDevice::Detach() {
    if (!m_bAttached) {
        m_result = SCSI_DRIVER_ERROR;
        return m_result;
    }
    m_pRecord = nullptr;
    m_bAttached = false;
    // Detaching sends nothing, so the last command's result is returned unchanged.
    return m_result;
}

ScsiResult ScsiBaseDevice::ExecuteCdb(const uint8_t* cdb, uint32_t cdbLength, uint8_t* buffer,
                                      uint32_t bufferLength, uint8_t direction,
                                      uint32_t timeoutMs) {
    // The lambda refers to this call's parameters, so a command runner must call it before
    // returning, or not at all.
    auto command = [&] {
        return ExecuteHere(cdb, cdbLength, buffer, bufferLength, direction, timeoutMs);
    };
    if (m_commandRunner) return RunGiven(command, cdb, cdbLength, bufferLength, direction);
    return command();
}

ScsiResult ScsiBaseDevice::RunGiven(const std::function<ScsiResult()>& command, const uint8_t* cdb,
                                    uint32_t cdbLength, uint32_t bufferLength, uint8_t direction) {
    // Tells a runner that refused the command from one that ran it and got an error. A command
    // that ran has already been traced by ExecuteHere, so only a refusal is traced below.
    bool sent = false;
    ScsiResult result = m_commandRunner([&] {
        sent = true;
        return command();
    });
    if (!sent) TraceNotSent(*this, cdb, cdbLength, bufferLength, direction, "refused", result);
    return result;
}

// Returns null with the mutex held, and the caller must then unlock it; otherwise it returns the
// reason for the trace.
const char* ScsiBaseDevice::LockForCommand() {
    if (!m_pRecord) return "not attached";
    if (m_mutex.Lock(rvk::sync::kInfinite) != 0) return "device lock";
    return nullptr;
}

ScsiResult ScsiBaseDevice::ExecuteHere(const uint8_t* cdb, uint32_t cdbLength, uint8_t* buffer,
                                       uint32_t bufferLength, uint8_t direction,
                                       uint32_t timeoutMs) {
    // TestUnitReadyHere calls this with the mutex already held, so the lock must be re-entrant for
    // its thread.
    const char* unsent = LockForCommand();
    if (unsent) {
        TraceNotSent(*this, cdb, cdbLength, bufferLength, direction, unsent, SCSI_DRIVER_ERROR);
        return SCSI_DRIVER_ERROR;
    }

    const auto start = std::chrono::steady_clock::now();
    m_lastTimeoutMs = timeoutMs;
    m_request.Init(SC_EXEC_SCSI_CMD, m_haId, m_target, m_lun);
    m_request.SetCdb(cdb, cdbLength);
    m_request.SetBuffer(buffer, bufferLength);
    m_request.SetFlags(direction);
    m_aspiStatus = m_pRecord->ExecuteWithRetry(m_request, timeoutMs);
    // Sense is fetched only after a check condition. After other outcomes m_sense still holds an
    // older command's bytes, so readers must look at m_aspiStatus first.
    if (m_aspiStatus == ASPI_CHECK_CONDITION) m_request.GetSense(m_sense, sizeof m_sense);
    // Decoding and tracing stay inside the lock, since another thread's command would overwrite
    // the status and sense. The result is returned but not stored; the callers set m_result.
    ScsiResult result = m_aspiStatus == ASPI_OK ? SCSI_OK : DecodeSense();
    TraceRan(*this, cdb, cdbLength, bufferLength, direction, result, start);
    m_mutex.Unlock();
    return result;
}

ScsiResult ScsiBaseDevice::DecodeSense() const {
    if (m_aspiStatus == ASPI_OK) return SCSI_OK;
    // Without a check condition there is no sense to decode: codes above ASPI_OTHER are unknown,
    // the remaining ones driver errors.
    if (m_aspiStatus > ASPI_OTHER) return SCSI_UNKNOWN;
    if (m_aspiStatus != ASPI_CHECK_CONDITION) return SCSI_DRIVER_ERROR;

    // The top bit is a validity flag and is masked off. 0x70 and 0x71 are the fixed sense format,
    // the only one for which the byte positions used below hold.
    uint8_t responseCode = m_sense[0] & 0x7F;
    if (responseCode != 0x70 && responseCode != 0x71) return SCSI_DRIVER_ERROR;
    uint8_t key = m_sense[2] & 0x0F;
    // With no sense key, the flag bits beside it decide, in this order: end of medium, filemark,
    // incorrect length.
    if (key == 0) {
        if (m_sense[2] & 0x40) return SCSI_END_OF_MEDIUM;
        if (m_sense[2] & 0x80) return SCSI_FILEMARK;
        // The information field is the requested length minus the actual one, read as signed.
        // 0xFFFFFFF0 is -16, a block longer than asked for, and is an error; +16, a shorter block,
        // counts as success.
        if (m_sense[2] & 0x20)
            return static_cast<int32_t>(GetSenseInformation()) < 0 ? SCSI_INCORRECT_LENGTH
                                                                   : SCSI_OK;
        return SCSI_OK;
    }
    // A recovered error means the drive completed the command, so it counts as success.
    if (key == 1) return SCSI_OK;
    // Key 5 becomes 0x50000, which selects "Illegal Request" in ScsiResultText.
    return ScsiResult(key) << 16;
}

uint32_t ScsiBaseDevice::GetSenseInformation() const {
    return uint32_t(m_sense[3]) << 24 | uint32_t(m_sense[4]) << 16 | uint32_t(m_sense[5]) << 8 |
           m_sense[6];
}

ScsiResult ScsiBaseDevice::Inquiry(uint8_t* buffer, uint32_t length) {
    // The allocation length is a single byte of the command block, so at most 255 bytes are asked
    // for; a longer caller buffer keeps its remaining bytes untouched.
    uint32_t n = std::min<uint32_t>(length, 255);
    if (buffer) std::memset(buffer, 0, n);
    uint8_t local[255] = {};
    const uint8_t cdb[6] = {0x12, 0x00, 0x00, 0x00, static_cast<uint8_t>(n), 0x00};
    m_result = ExecuteCdb(cdb, sizeof cdb, local, n, SRB_DIR_IN, m_shortTimeout);
    // Copied after a failure as well: the caller then gets zeros or whatever part arrived. With a
    // null buffer only the result counts.
    if (buffer) std::memcpy(buffer, local, n);
    return m_result;
}

ScsiResult ScsiBaseDevice::TestUnitReady() {
    if (m_commandRunner) {
        // The runner gets the whole poll, including the change of the retry timeouts.
        // TestUnitReadyHere calls ExecuteHere and not ExecuteCdb, so the runner is not entered a
        // second time.
        m_result = RunGiven([this] { return TestUnitReadyHere(); }, kTestUnitReadyCdb,
                            sizeof kTestUnitReadyCdb, 0, 0);
        return m_result;
    }
    return TestUnitReadyHere();
}

ScsiResult ScsiBaseDevice::TestUnitReadyHere() {
    const char* unsent = LockForCommand();
    if (unsent) {
        TraceNotSent(*this, kTestUnitReadyCdb, sizeof kTestUnitReadyCdb, 0, 0, unsent,
                     SCSI_DRIVER_ERROR);
        m_result = SCSI_DRIVER_ERROR;
        return m_result;
    }
    // A poll never waits for a drive that is busy or spinning up.
    uint32_t* timeouts = m_pRecord->m_retryTimeouts;
    // The timeouts belong to the record and serve other commands too, so they are saved here and
    // put back before the mutex is released. A command on this object from another thread cannot
    // run with the zeros.
    const uint32_t saved[3] = {timeouts[kRetryTargetBusy], timeouts[kRetryNotReady],
                               timeouts[kRetryBecomingReady]};
    timeouts[kRetryTargetBusy] = timeouts[kRetryNotReady] = timeouts[kRetryBecomingReady] = 0;
    // ExecuteHere locks and unlocks once more inside; the outer hold keeps the drive until the
    // timeouts are restored.
    ScsiResult result =
        ExecuteHere(kTestUnitReadyCdb, sizeof kTestUnitReadyCdb, nullptr, 0, 0, 1000);
    timeouts[kRetryTargetBusy] = saved[0];
    timeouts[kRetryNotReady] = saved[1];
    timeouts[kRetryBecomingReady] = saved[2];
    m_result = result; // under the mutex: threads polling the same drive race for it otherwise
    m_mutex.Unlock();
    return result;
}

void ScsiBaseDevice::FormatSenseText(ScsiResult code, char* out, size_t size) {
    // Nothing is written when there is no room for a character and the terminator.
    if (!out || size < 2) return;
    size_t index = std::min<size_t>(code >> 16, 21);
    char text[160];
    // A code of 0x52400 reads as "Illegal Request" with ASC 24 and ASQ 00.
    std::snprintf(text, sizeof text, "Error code:  %04X\r\nDescription: %s\r\nASC: %02X ASQ: %02X",
                  code, ScsiResultText[index], (code >> 8) & 0xFF, code & 0xFF);
    // Text too long for the caller's buffer is cut, leaving one byte for the terminator.
    size_t n = std::min(std::strlen(text), size - 1);
    std::memcpy(out, text, n);
    out[n] = 0;
}
