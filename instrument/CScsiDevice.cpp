/*
 * Identifies a device by INQUIRY, finds its drive letter and repeats failing requests. Inquire
 * sends its command through ExecuteWithRetry, fills the record only on success and then calls
 * MatchDriveLetter. The retry loop sorts each failure into a cause, whose time-out in
 * m_retryTimeouts limits the repeating. The drive letters are shared by all records and must be
 * set before the first Inquire for letters to be found.
 */
#include "CScsiDevice.h"

#include "AspiEntryPoints.h"
#include "CAspiRequest.h"
#include "sync/Clock.h"

#include <cstring>

namespace {
const char* g_cdromLetters = nullptr;
const int* g_cdromCount = nullptr;

bool IsTrailingBlank(uint8_t c) {
    return c < 0x80 && (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r');
}

// How a failed outcome is retried.
struct RetryPlan {
    bool retry; // false: the loop ends with the outcome
    int cause;  // index into the retry time-outs
    bool waitFirst;
};
} // namespace

std::string TrimInquiryText(const uint8_t* bytes, size_t length) {
    size_t n = 0;
    while (n < length && bytes[n] != 0)
        ++n;
    // Stopping at one keeps the first character even if blank: eight spaces give a single space,
    // while a leading NUL gives an empty text.
    while (n > 1 && IsTrailingBlank(bytes[n - 1]))
        --n;
    return std::string(reinterpret_cast<const char*>(bytes), n);
}

bool IsWindowsNT() {
    return rvk::aspi::GetSystemVersionWord() < 0x80000000u;
}

void CScsiDevice::SetCdromLetters(const char* letters, const int* count) {
    g_cdromLetters = letters;
    g_cdromCount = count;
}

// The order is that of RetryCause. The zero belongs to kRetryNotReady: by default a drive without
// a disc fails at once, while one becoming ready gets 30 seconds.
CScsiDevice::CScsiDevice() : m_retryTimeouts{3000, 2000, 1000, 30000, 0, 30000} {}

bool CScsiDevice::SetDisplayName(const std::string& text) {
    try {
        m_displayName = text;
    } catch (...) {
        return false;
    }
    return true;
}

AspiStatus CScsiDevice::Inquire(uint32_t ha, uint32_t target, uint32_t lun) {
    m_haId = ha;
    m_target = target;
    m_lun = lun;

    uint8_t data[96] = {};
    static const uint8_t cdb[6] = {0x12, 0x00, 0x00, 0x00, 0x60, 0x00};
    CAspiRequest request;
    request.Init(SC_EXEC_SCSI_CMD, ha, target, lun);
    request.SetCdb(cdb, sizeof cdb);
    request.SetBuffer(data, sizeof data);
    AspiStatus outcome = ExecuteWithRetry(request, 3000);
    if (outcome != ASPI_OK) {
        // Type 31 is the SCSI code for an unknown or absent device. The address is already stored,
        // but the other fields keep their earlier values.
        m_type = 31;
        return outcome;
    }
    m_type = data[0] & 0x1F;
    m_name = TrimInquiryText(data + 8, 8) + " " + TrimInquiryText(data + 16, 16);
    m_revision = TrimInquiryText(data + 32, 4);
    // A name set earlier through SetDisplayName is kept.
    if (m_displayName.empty()) m_displayName = m_name;
    m_ansiVersion = data[2] & 0x07;
    m_removable = (data[1] & 0x80) != 0;
    m_wide32 = (data[7] & 0x40) != 0;
    m_wide16 = (data[7] & 0x20) != 0;
    m_sync = (data[7] & 0x10) != 0;
    m_linked = (data[7] & 0x08) != 0;
    m_cmdQueue = (data[7] & 0x02) != 0;
    m_softReset = (data[7] & 0x01) != 0;
    MatchDriveLetter(ha, target, lun);
    return ASPI_OK;
}

void CScsiDevice::MatchDriveLetter(uint32_t ha, uint32_t target, uint32_t /*lun*/) {
    if (!g_aspi.GetScsiAddressByDriveLetter || !g_cdromLetters || !g_cdromCount) return;
    for (int i = 0; i < *g_cdromCount && g_cdromLetters[i]; ++i) {
        uint32_t answer = g_aspi.GetScsiAddressByDriveLetter(g_cdromLetters[i]);
        // An unmapped letter answers with a failure status and zero address bits: compare
        // addresses only on a successful answer.
        if ((answer & 0xFF) != SS_COMP) continue;
        // The target is in the upper word and the adapter in the second byte: 0x00030101 is target
        // 3 on adapter 1, with status 1 in the lowest byte.
        if ((answer >> 16) == target && ((answer >> 8) & 0xFF) == ha) {
            m_driveLetter = static_cast<uint8_t>(g_cdromLetters[i]);
            return;
        }
    }
}

AspiStatus CScsiDevice::ExecuteWithRetry(CAspiRequest& request, uint32_t timeoutMs) {
    bool clockNoted = false;
    int64_t firstFailure = 0;
    for (;;) {
        AspiStatus outcome = request.Execute(timeoutMs);
        RetryPlan plan{false, 0, false};
        switch (outcome) {
        case ASPI_OK:
            return ASPI_OK;
        case ASPI_CHECK_CONDITION: {
            uint8_t sense[16];
            request.GetSense(sense, sizeof sense);
            // Only current errors in fixed format are understood; the mask drops the valid bit, so
            // 0xF0 passes as 0x70. Any other form ends the loop.
            if ((sense[0] & 0x7F) != 0x70) return outcome;
            uint8_t key = sense[2] & 0x0F;
            // Key 1 is a recovered error: the data arrived, so it counts as success.
            if (key == 1) return ASPI_OK;
            if (key == 2 && sense[12] == 0x04 && sense[13] == 0x01)
                plan = {true, kRetryBecomingReady, true};
            else if (key == 2)
                plan = {true, kRetryNotReady, true};
            else if (key == 6)
                plan = {true, kRetryUnitAttention, false};
            else
                return outcome;
            break;
        }
        case ASPI_MANAGER_BUSY:
            plan = {true, kRetryManagerBusy, false};
            break;
        case ASPI_SELECTION_TIMEOUT:
        case ASPI_UNEXPECTED_BUS_FREE:
        case ASPI_BUS_PHASE_ERROR:
        case ASPI_BUS_RESET:
        case ASPI_PARITY_ERROR:
            plan = {true, kRetryBusError, false};
            break;
        case ASPI_TARGET_BUSY:
        case ASPI_QUEUE_FULL:
            plan = {true, kRetryTargetBusy, true};
            break;
        default:
            return outcome;
        }
        // The limit follows the latest cause, but the clock runs from the first failure of any
        // kind, so a change of cause does not restart it.
        const uint32_t limit = m_retryTimeouts[plan.cause];
        if (limit == 0) return outcome;
        const int64_t now = rvk::sync::NowSeconds();
        // Time counts in whole seconds, so one is added to the limit: 3000 ms gives 4, and a
        // failure ends the loop once more than 4 seconds have passed since the first.
        if (!clockNoted) {
            clockNoted = true;
            firstFailure = now;
        } else if (now - firstFailure > int64_t(limit / 1000 + 1)) {
            return outcome;
        }
        // Only causes that need time to clear pause here; the others are repeated immediately.
        if (plan.waitFirst) rvk::sync::SleepMs(1000);
    }
}
