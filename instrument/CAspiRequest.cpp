/*
 * Runs one ASPI request: Init clears the block, the setters fill it, and Execute attaches an
 * event, sends the block through SendASPI32Command and turns the outcome into an AspiStatus.
 * SendAndWait waits on the event, then polls the status byte, and finally asks the manager to
 * abort. Init has to precede the setters, since it wipes what they wrote.
 */
#include "CAspiRequest.h"

#include "AspiEntryPoints.h"
#include "sync/Clock.h"
#include "sync/Event.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

using namespace rvk::sync;

namespace {
// The manager completes the block on its own thread; it writes the status byte last.
uint8_t LoadStatus(const uint8_t* status) {
    // Acquire order keeps later reads of the sense and adapter status from running ahead of the
    // status byte that announces them.
    return __atomic_load_n(status, __ATOMIC_ACQUIRE);
}

// Events of requests the manager never let go of stay open for the life of the process.
void KeepAbandoned(std::unique_ptr<Event> event) {
    static std::mutex lock;
    static std::vector<std::unique_ptr<Event>> abandoned;
    std::lock_guard<std::mutex> guard(lock);
    abandoned.push_back(std::move(event));
}
} // namespace

CAspiRequest::CAspiRequest() : m_aspiStatus(0) {
    std::memset(&m_block, 0, sizeof m_block);
}

void CAspiRequest::Init(uint8_t command, uint32_t hostAdapter, uint32_t target, uint32_t lun) {
    std::memset(&m_block, 0, sizeof m_block);
    m_aspiStatus = 0;
    m_block.header.SRB_Cmd = command;
    m_block.header.SRB_HaId = static_cast<uint8_t>(hostAdapter);
    if (command == 1 || command == 2 || command == 4 || command == 6) {
        m_block.exec.SRB_Target = static_cast<uint8_t>(target);
        m_block.exec.SRB_Lun = static_cast<uint8_t>(lun);
    }
}

void CAspiRequest::SetCdb(const uint8_t* cdb, uint32_t length) {
    // A longer CDB is cut to CDB_MAX_LEN; a null cdb still sets the length but leaves the bytes as
    // they were.
    uint32_t n = std::min<uint32_t>(length, CDB_MAX_LEN);
    m_block.exec.SRB_CDBLen = static_cast<uint8_t>(n);
    if (cdb && n) std::memcpy(m_block.exec.CDBByte, cdb, n);
}

void CAspiRequest::SetBuffer(uint8_t* pointer, uint32_t length) {
    // Only the pointer is stored, so the memory must outlive the manager's use of it.
    m_block.exec.SRB_BufPointer = pointer;
    m_block.exec.SRB_BufLen = length;
}

void CAspiRequest::GetSense(uint8_t* buffer, uint32_t length) const {
    if (!buffer) return;
    std::memcpy(buffer, m_block.exec.SenseArea, std::min<uint32_t>(length, SENSE_LEN));
}

uint8_t CAspiRequest::RequestStatus() const {
    return LoadStatus(&m_block.header.SRB_Status);
}

AspiStatus CAspiRequest::Execute(uint32_t timeoutMs) {
    auto event = std::make_unique<Event>(false);
    if (!event->Valid()) return ASPI_NO_EVENT;

    m_block.exec.SRB_PostProc = event->Handle();
    // ORed in, so that the flags from SetFlags survive.
    if (m_block.header.SRB_Cmd == 2 || m_block.header.SRB_Cmd == 8)
        m_block.exec.SRB_Flags |= SRB_EVENT_NOTIFY;
    m_block.exec.SRB_SenseLen = SENSE_LEN;
    if (m_block.header.SRB_Cmd == SC_EXEC_SCSI_CMD)
        m_block.exec.SRB_TimeoutSec = AspiTimeoutField(timeoutMs);

    m_eventSeen = false;
    m_waitExpired = false;
    SendAndWait(timeoutMs);

    // The event is also unseen when the send ended at once, for example with SS_FAILED_INIT,
    // because SendAndWait then returns without waiting.
    const bool notify = (m_block.exec.SRB_Flags & SRB_EVENT_NOTIFY) != 0;
    if (notify && !m_eventSeen && RequestStatus() != SS_PENDING) {
        // Seen ended by the poll: the manager signals right after it writes the status, so
        // give it a moment; an event it never signals is kept, never closed under it.
        if (event->Wait(50) != WaitResult::Signaled) {
            m_aspiStatus = GetResultCode();
            KeepAbandoned(std::move(event));
            return m_aspiStatus;
        }
    }
    // Has to come before GetResultCode, which maps SS_PENDING to ASPI_OK.
    if (RequestStatus() == SS_PENDING) {
        // Still not ended after its abort: report it aborted, and keep the event open so the
        // manager can never signal a descriptor that has been reused for something else.
        m_aspiStatus = ASPI_ABORTED;
        KeepAbandoned(std::move(event));
        return m_aspiStatus;
    }
    m_aspiStatus = GetResultCode();
    return m_aspiStatus;
}

void CAspiRequest::SendAndWait(uint32_t timeoutMs) {
    const EventHandle event = m_block.exec.SRB_PostProc;
    // A signal left over from an earlier send on this handle would end the wait below too soon.
    ResetEventHandle(event);
    if (SendASPI32Command(&m_block) != SS_PENDING) return;

    if (WaitEventHandle(event, timeoutMs) == WaitResult::Signaled) {
        ResetEventHandle(event);
        m_eventSeen = true;
        return;
    }
    m_waitExpired = true;

    const int64_t t0 = NowSeconds();
    if (RequestStatus() != SS_PENDING) return;
    bool abort = false;
    for (;;) {
        int64_t elapsed = NowSeconds() - t0;
        // This time comes on top of the event wait. With timeoutMs 2500 the limit is 2500 / 1000 +
        // 1 = 3, so the abort follows once 4 whole seconds have elapsed; kInfinite polls on
        // without an abort.
        if (timeoutMs != kInfinite && elapsed > int64_t(timeoutMs / 1000 + 1)) {
            abort = true;
            break;
        }
        // Quick polls catch a request that ends shortly after the wait; a slower one is then
        // looked at about once a second.
        SleepMs(elapsed <= 2 ? 10 : 1000);
        if (RequestStatus() != SS_PENDING) return;
    }
    // An abort request is not itself aborted.
    if (!abort || m_block.header.SRB_Cmd == SC_ABORT_SRB) return;

    SRB_Abort request{};
    request.SRB_Cmd = SC_ABORT_SRB;
    request.SRB_HaId = m_block.header.SRB_HaId;
    request.SRB_ToAbort = &m_block;
    SendASPI32Command(&request);
    const uint64_t t1 = NowMs();
    // Waits about 4 seconds at most for the abort block's own status; whether the request really
    // ended is left to Execute, which reads the status in m_block.
    while (LoadStatus(&request.SRB_Status) == SS_PENDING && NowMs() <= t1 + 4000)
        SleepMs(10);
}

// Goes from the manager's status to the adapter's and then the target's, looking deeper only on
// SS_ERR and then HASTAT_OK: those two with STATUS_BUSY give ASPI_TARGET_BUSY.
AspiStatus CAspiRequest::GetResultCode() const {
    switch (RequestStatus()) {
    case SS_PENDING:
    case SS_COMP:
        return ASPI_OK;
    case SS_ABORTED:
    case SS_ABORT_FAIL:
        return ASPI_ABORTED;
    case SS_INVALID_CMD:
        return ASPI_INVALID_COMMAND;
    case SS_INVALID_HA:
        return ASPI_INVALID_HOST_ADAPTER;
    case SS_NO_DEVICE:
        return ASPI_NO_DEVICE;
    case SS_INVALID_SRB:
        return ASPI_INVALID_REQUEST_BLOCK;
    case SS_FAILED_INIT:
        return ASPI_MANAGER_INIT_FAILED;
    case SS_ASPI_IS_BUSY:
        return ASPI_MANAGER_BUSY;
    case SS_BUFFER_TO_BIG:
        return ASPI_BUFFER_TOO_BIG;
    case SS_ERR:
        break;
    default:
        return ASPI_OTHER;
    }
    switch (m_block.exec.SRB_HaStat) {
    case HASTAT_OK:
        break;
    case HASTAT_TIMEOUT:
        return ASPI_HOST_ADAPTER_TIMEOUT;
    case HASTAT_COMMAND_TIMEOUT:
        return ASPI_COMMAND_TIMEOUT;
    case HASTAT_MESSAGE_REJECT:
        return ASPI_MESSAGE_REJECTED;
    case HASTAT_BUS_RESET:
        return ASPI_BUS_RESET;
    case HASTAT_PARITY_ERROR:
        return ASPI_PARITY_ERROR;
    case HASTAT_REQUEST_SENSE_FAILED:
        return ASPI_REQUEST_SENSE_FAILED;
    case HASTAT_SEL_TO:
        return ASPI_SELECTION_TIMEOUT;
    case HASTAT_DO_DU:
        return ASPI_DATA_OVERRUN;
    case HASTAT_BUS_FREE:
        return ASPI_UNEXPECTED_BUS_FREE;
    case HASTAT_PHASE_ERR:
        return ASPI_BUS_PHASE_ERROR;
    default:
        return ASPI_OTHER;
    }
    switch (m_block.exec.SRB_TargStat) {
    case STATUS_GOOD:
        // Sense data counts as a check condition even with good status: a first byte of 0x70 is
        // enough. Execute does not clear SenseArea, so a reused block needs Init first.
        return m_block.exec.SenseArea[0] != 0 ? ASPI_CHECK_CONDITION : ASPI_OK;
    case STATUS_CHKCOND:
        return ASPI_CHECK_CONDITION;
    case STATUS_BUSY:
        return ASPI_TARGET_BUSY;
    case STATUS_RESCONF:
        return ASPI_RESERVATION_CONFLICT;
    case STATUS_QUEUE_FULL:
        return ASPI_QUEUE_FULL;
    default:
        return ASPI_OTHER;
    }
}
