#include "DiscReadCommands.h"

#include "CRVKDevice.h"
#include "CScsiDevice.h"
#include "framework/MessagePump.h"
#include "sync/Clock.h"

namespace rvk {

namespace {
// A unit attention other than a medium change (a reset, say) is reported once; the command is
// sent again this many times.
constexpr int kAttentionRetries = 2;
} // namespace

DiscReadCommands::DiscReadCommands(CRVKDevice& device, uint32_t boundMs)
    : m_device(device), m_deadline(rvk::sync::Clock::Instance().Milliseconds() + boundMs) {
    // The record's own retry would swallow the unit attention of a changed medium and go on
    // reading the new disc into the old one's data.
    uint32_t* timeouts = device.m_pRecord ? device.m_pRecord->m_retryTimeouts : nullptr;
    m_savedAttentionRetry = timeouts ? timeouts[kRetryUnitAttention] : 0;
    if (timeouts) timeouts[kRetryUnitAttention] = 0;
    device.m_commandRunner = [this](const std::function<ScsiResult()>& command) {
        return Run(command);
    };
}

DiscReadCommands::~DiscReadCommands() {
    m_device.m_commandRunner = nullptr;
    if (m_device.m_pRecord)
        m_device.m_pRecord->m_retryTimeouts[kRetryUnitAttention] = m_savedAttentionRetry;
}

DiscReadCommands::End DiscReadCommands::Judge(const CRVKDevice& device) {
    if (device.m_request.WaitExpired()) return End::Unreadable;
    switch (device.m_aspiStatus) {
    case ASPI_ABORTED:
    case ASPI_COMMAND_TIMEOUT:
    case ASPI_HOST_ADAPTER_TIMEOUT:
    case ASPI_TARGET_BUSY:
    case ASPI_QUEUE_FULL:
        return End::Unreadable;
    case ASPI_CHECK_CONDITION:
        break;
    default:
        return End::None;
    }
    const uint8_t key = device.m_sense[2] & 0x0F, asc = device.m_sense[12];
    if ((key == 2 && asc == 0x3A) || (key == 6 && asc == 0x28)) return End::NoDisc;
    // Not ready after the record's retries: becoming ready for good, or never. TEST UNIT READY
    // is not retried, so its not-ready answers are for the caller to wait out.
    if (key == 2 && device.m_request.Exec().CDBByte[0] != 0x00) return End::Unreadable;
    return End::None;
}

ScsiResult DiscReadCommands::Run(const std::function<ScsiResult()>& command) {
    if (m_end == End::None && rvk::sync::Clock::Instance().Milliseconds() >= m_deadline)
        m_end = End::Unreadable;
    if (m_end != End::None) return SCSI_DRIVER_ERROR;
    ScsiResult result = SCSI_OK;
    for (int attempt = 0;; ++attempt) {
        rvk::framework::RunAndPumpMessages([&] { result = command(); });
        const bool attention = m_device.m_aspiStatus == ASPI_CHECK_CONDITION &&
                               (m_device.m_sense[2] & 0x0F) == 6 && m_device.m_sense[12] != 0x28;
        if (!attention || attempt == kAttentionRetries) break;
    }
    m_end = Judge(m_device);
    return result;
}

} // namespace rvk
