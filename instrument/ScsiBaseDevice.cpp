#include "ScsiBaseDevice.h"

#include "CScsiDevice.h"
#include "sync/Clock.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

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

ScsiBaseDevice::ScsiBaseDevice() = default;

ScsiBaseDevice::~ScsiBaseDevice() {
    if (m_bAttached) {
        m_pRecord = nullptr;
        m_bAttached = false;
    }
    m_mutex.Close();
}

ScsiResult ScsiBaseDevice::Attach(CScsiDevice* record) {
    if (m_bAttached) return SCSI_DRIVER_ERROR;
    if (!record) {
        m_result = SCSI_DRIVER_ERROR;
        return m_result;
    }
    m_pRecord = record;
    m_bAttached = true;
    m_haId = record->m_haId;
    m_target = record->m_target;
    m_lun = record->m_lun;
    ScsiResult result = Inquiry(m_inquiry, sizeof m_inquiry);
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
    return m_result;
}

ScsiResult ScsiBaseDevice::ExecuteCdb(const uint8_t* cdb, uint32_t cdbLength, uint8_t* buffer,
                                      uint32_t bufferLength, uint8_t direction,
                                      uint32_t timeoutMs) {
    if (m_commandRunner)
        return m_commandRunner([&] {
            return ExecuteHere(cdb, cdbLength, buffer, bufferLength, direction, timeoutMs);
        });
    return ExecuteHere(cdb, cdbLength, buffer, bufferLength, direction, timeoutMs);
}

ScsiResult ScsiBaseDevice::ExecuteHere(const uint8_t* cdb, uint32_t cdbLength, uint8_t* buffer,
                                       uint32_t bufferLength, uint8_t direction,
                                       uint32_t timeoutMs) {
    if (!m_pRecord) return SCSI_DRIVER_ERROR;
    if (m_mutex.Lock(rvk::sync::kInfinite) != 0) return SCSI_DRIVER_ERROR;

    m_lastTimeoutMs = timeoutMs;
    m_request.Init(SC_EXEC_SCSI_CMD, m_haId, m_target, m_lun);
    m_request.SetCdb(cdb, cdbLength);
    m_request.SetBuffer(buffer, bufferLength);
    m_request.SetFlags(direction);
    m_aspiStatus = m_pRecord->ExecuteWithRetry(m_request, timeoutMs);
    if (m_aspiStatus == ASPI_CHECK_CONDITION) m_request.GetSense(m_sense, sizeof m_sense);
    ScsiResult result = m_aspiStatus == ASPI_OK ? SCSI_OK : DecodeSense();
    m_mutex.Unlock();
    return result;
}

ScsiResult ScsiBaseDevice::DecodeSense() const {
    if (m_aspiStatus == ASPI_OK) return SCSI_OK;
    if (m_aspiStatus > ASPI_OTHER) return SCSI_UNKNOWN;
    if (m_aspiStatus != ASPI_CHECK_CONDITION) return SCSI_DRIVER_ERROR;

    uint8_t responseCode = m_sense[0] & 0x7F;
    if (responseCode != 0x70 && responseCode != 0x71) return SCSI_DRIVER_ERROR;
    uint8_t key = m_sense[2] & 0x0F;
    if (key == 0) {
        if (m_sense[2] & 0x40) return SCSI_END_OF_MEDIUM;
        if (m_sense[2] & 0x80) return SCSI_FILEMARK;
        if (m_sense[2] & 0x20)
            return static_cast<int32_t>(GetSenseInformation()) < 0 ? SCSI_INCORRECT_LENGTH
                                                                   : SCSI_OK;
        return SCSI_OK;
    }
    if (key == 1) return SCSI_OK;
    return ScsiResult(key) << 16;
}

uint32_t ScsiBaseDevice::GetSenseInformation() const {
    return uint32_t(m_sense[3]) << 24 | uint32_t(m_sense[4]) << 16 | uint32_t(m_sense[5]) << 8 |
           m_sense[6];
}

ScsiResult ScsiBaseDevice::Inquiry(uint8_t* buffer, uint32_t length) {
    uint32_t n = std::min<uint32_t>(length, 255);
    if (buffer) std::memset(buffer, 0, n);
    uint8_t local[255] = {};
    const uint8_t cdb[6] = {0x12, 0x00, 0x00, 0x00, static_cast<uint8_t>(n), 0x00};
    m_result = ExecuteCdb(cdb, sizeof cdb, local, n, SRB_DIR_IN, m_shortTimeout);
    if (buffer) std::memcpy(buffer, local, n);
    return m_result;
}

ScsiResult ScsiBaseDevice::TestUnitReady() {
    if (m_commandRunner) {
        m_result = m_commandRunner([this] { return TestUnitReadyHere(); });
        return m_result;
    }
    return TestUnitReadyHere();
}

ScsiResult ScsiBaseDevice::TestUnitReadyHere() {
    if (!m_pRecord) {
        m_result = SCSI_DRIVER_ERROR;
        return m_result;
    }
    if (m_mutex.Lock(rvk::sync::kInfinite) != 0) {
        m_result = SCSI_DRIVER_ERROR;
        return m_result;
    }
    // A poll never waits for a drive that is busy or spinning up.
    uint32_t* timeouts = m_pRecord->m_retryTimeouts;
    const uint32_t saved[3] = {timeouts[kRetryTargetBusy], timeouts[kRetryNotReady],
                               timeouts[kRetryBecomingReady]};
    timeouts[kRetryTargetBusy] = timeouts[kRetryNotReady] = timeouts[kRetryBecomingReady] = 0;
    static const uint8_t cdb[6] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    ScsiResult result = ExecuteHere(cdb, sizeof cdb, nullptr, 0, 0, 1000);
    timeouts[kRetryTargetBusy] = saved[0];
    timeouts[kRetryNotReady] = saved[1];
    timeouts[kRetryBecomingReady] = saved[2];
    m_result = result; // under the mutex: threads polling the same drive race for it otherwise
    m_mutex.Unlock();
    return result;
}

void ScsiBaseDevice::FormatSenseText(ScsiResult code, char* out, size_t size) {
    if (!out || size < 2) return;
    size_t index = std::min<size_t>(code >> 16, 21);
    char text[160];
    std::snprintf(text, sizeof text, "Error code:  %04X\r\nDescription: %s\r\nASC: %02X ASQ: %02X",
                  code, ScsiResultText[index], (code >> 8) & 0xFF, code & 0xFF);
    size_t n = std::min(std::strlen(text), size - 1);
    std::memcpy(out, text, n);
    out[n] = 0;
}
