/*
 * Keeps a table of optical drives, answers inquiry, device type and abort blocks at once, and
 * queues execute blocks on one worker per drive. A queued request is entered in m_pending under
 * the caller's block address and leaves it either through Complete, when the worker has a result,
 * or through AbortRequest. Both run under m_mutex, so just one of them ends a request and writes
 * its final status. A scan must come before commands, since the host adapter number is an index
 * into m_drives.
 */
#include "SgioAspiManager.h"

#include <algorithm>
#include <cstring>

namespace rvk::aspi::sgio {

namespace {

// The caller may poll SRB_Status from another thread: publish it after everything else.
void PublishStatus(uint8_t* status, uint8_t value) {
    // Release order makes the data, sense and status bytes written earlier visible to a thread
    // that reads the new value with acquire order.
    __atomic_store_n(status, value, __ATOMIC_RELEASE);
}

// Zero-pads short text and cuts long text at 16 bytes; a name of 16 or more characters leaves no
// terminator. "RVK SG_IO" has 9 characters, so 7 zeros follow.
void CopyText(char (&field)[16], const std::string& text) {
    std::memset(field, 0, sizeof field);
    std::memcpy(field, text.data(), std::min(text.size(), sizeof field));
}

} // namespace

SgioAspiManager::SgioAspiManager(LinkFactory factory) : m_factory(std::move(factory)) {}

SgioAspiManager::~SgioAspiManager() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the lock, so a Complete that gets the mutex later returns before it touches a
        // caller's block.
        m_closing = true;
        for (auto& [srb, request] : m_pending)
            request->abandoned = true;
        m_pending.clear();
    }
    // Joined without the lock: a worker finishing its command takes it to drop the result.
    for (auto& [path, drive] : m_known)
        drive->worker.reset();
}

// The caller must hold m_mutex. Only m_drives is rebuilt: a drive that has gone loses its adapter
// number but stays in m_known, so its link and worker live on.
void SgioAspiManager::ScanLocked(const std::string& folder) {
    m_drives.clear();
    for (OpticalDrive& info : ScanOpticalDrives(folder)) {
        // An unknown path gets an empty slot here, and the factory is called for that first
        // sighting only.
        auto& slot = m_known[info.path];
        if (!slot) {
            slot = std::make_unique<Drive>();
            slot->link = m_factory(info);
        }
        slot->info = info;
        // The raw pointer stays good across rescans because each Drive is held by its own
        // unique_ptr and nothing is erased from m_known.
        m_drives.push_back(slot.get());
    }
    // Set even when no drive was found, so an empty result also stops EnsureScanned from scanning
    // again.
    m_scanned = true;
}

uint32_t SgioAspiManager::SupportInfo(const std::string& folder) {
    std::lock_guard<std::mutex> lock(m_mutex);
    ScanLocked(folder);
    return (uint32_t(SS_COMP) << 8) | uint32_t(m_drives.size());
}

void SgioAspiManager::EnsureScanned(const std::string& folder) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Tested under the lock, so two threads making the first call cannot both scan.
    if (!m_scanned) ScanLocked(folder);
}

// Reads the command code through the common header, then casts the block to the type that code
// stands for. A null block has no status field to fill, so its error is only returned.
uint32_t SgioAspiManager::SendCommand(void* block) {
    if (!block) return SS_INVALID_SRB;
    auto* head = static_cast<SRB_Header*>(block);
    switch (head->SRB_Cmd) {
    case SC_HA_INQUIRY:
        return HostAdapterInquiry(static_cast<SRB_HAInquiry*>(block));
    case SC_GET_DEV_TYPE:
        return GetDeviceType(static_cast<SRB_GDEVBlock*>(block));
    case SC_EXEC_SCSI_CMD:
        return ExecScsiCommand(static_cast<SRB_ExecSCSICmd*>(block));
    case SC_ABORT_SRB:
        return AbortRequest(static_cast<SRB_Abort*>(block));
    default:
        head->SRB_Status = SS_INVALID_CMD;
        return SS_INVALID_CMD;
    }
}

uint32_t SgioAspiManager::HostAdapterInquiry(SRB_HAInquiry* srb) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (srb->SRB_HaId >= m_drives.size()) {
        srb->SRB_Status = SS_INVALID_HA;
        return SS_INVALID_HA;
    }
    srb->HA_Count = uint8_t(m_drives.size());
    srb->HA_SCSI_ID = kAdapterScsiId;
    srb->HA_MaxTargets = kAdapterMaxTargets;
    srb->HA_Reserved = 0;
    srb->HA_MaxTransfer = kMaxTransfer;
    CopyText(srb->HA_ManagerId, "RVK SG_IO");
    CopyText(srb->HA_Identifier, m_drives[srb->SRB_HaId]->info.name);
    srb->SRB_Status = SS_COMP;
    return SS_COMP;
}

uint32_t SgioAspiManager::GetDeviceType(SRB_GDEVBlock* srb) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Each drive is an adapter of its own, found at target 0, LUN 0; any other address has no
    // device.
    if (srb->SRB_HaId >= m_drives.size() || srb->SRB_Target != 0 || srb->SRB_Lun != 0) {
        srb->SRB_Status = SS_NO_DEVICE;
        return SS_NO_DEVICE;
    }
    srb->SRB_DeviceType = 5; // every drive of the table is a CD/DVD drive
    srb->SRB_Status = SS_COMP;
    return SS_COMP;
}

// Checks the block, copies what the worker will need into a PendingRequest and queues it. Every
// refusal comes before the request enters m_pending, so a failed call leaves nothing to undo.
uint32_t SgioAspiManager::ExecScsiCommand(SRB_ExecSCSICmd* srb) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A block still pending belongs to its request; sending it again must not touch it.
    if (m_pending.count(srb)) return SS_INVALID_SRB;

    // Puts the same code in the block and in the return value. It may be used only after the
    // pending check above, since it writes to the block.
    auto fail = [srb](uint8_t status) {
        srb->SRB_Status = status;
        return uint32_t(status);
    };
    if (srb->SRB_HaId >= m_drives.size()) return fail(SS_INVALID_HA);
    if (srb->SRB_Target != 0 || srb->SRB_Lun != 0) return fail(SS_NO_DEVICE);
    const uint8_t flags = srb->SRB_Flags;
    if (srb->SRB_CDBLen == 0 || srb->SRB_CDBLen > CDB_MAX_LEN) return fail(SS_INVALID_SRB);
    if (srb->SRB_BufLen > 0 && !srb->SRB_BufPointer) return fail(SS_INVALID_SRB);
    if ((flags & SRB_DIR_IN) && (flags & SRB_DIR_OUT)) return fail(SS_INVALID_SRB);
    if (srb->SRB_BufLen > kMaxRequestBytes) return fail(SS_BUFFER_TO_BIG);

    auto request = std::make_shared<PendingRequest>();
    request->srb = srb;
    request->callerBuffer = srb->SRB_BufPointer;
    request->bufLen = srb->SRB_BufLen;
    request->senseLen = srb->SRB_SenseLen;
    request->notify = (flags & SRB_EVENT_NOTIFY) != 0;
    request->event = srb->SRB_PostProc;
    ScsiCommand& command = request->command;
    command.cdbLen = srb->SRB_CDBLen;
    std::memcpy(command.cdb, srb->CDBByte, command.cdbLen);
    command.dataLen = srb->SRB_BufLen;
    command.timeoutMs = SgioTimeoutMs(srb->SRB_TimeoutSec);
    if (command.dataLen == 0)
        command.direction = DataDirection::None;
    else if (flags & SRB_DIR_OUT)
        command.direction = DataDirection::Out;
    else
        command.direction = DataDirection::In; // no direction given: read, as a drive answers
    if (command.dataLen > 0) {
        void* bounce = nullptr;
        // Memory from posix_memalign is released with free, which is what FreeDeleter calls.
        if (posix_memalign(&bounce, 4096, command.dataLen) != 0) return fail(SS_BUFFER_TO_BIG);
        command.data.reset(static_cast<uint8_t*>(bounce));
        // Outgoing data is copied now, so later changes to the caller's buffer do not reach the
        // drive. For a read the buffer is zeroed, so no stale heap bytes can reach the caller.
        if (command.direction == DataDirection::Out)
            std::memcpy(bounce, srb->SRB_BufPointer, command.dataLen);
        else
            std::memset(bounce, 0, command.dataLen);
    }

    Drive* drive = m_drives[srb->SRB_HaId];
    // The worker is made by the drive's first request and kept for later ones. Its callback
    // captures this, which is why the destructor ends the workers before the members go.
    if (!drive->worker) {
        drive->worker = std::make_unique<DriveWorker>(
            drive->info.path, drive->link,
            [this](PendingRequest& r, const SgioOutcome& o) { Complete(r, o); });
    }
    // The status and the m_pending entry are set before Post. Complete needs the mutex held here,
    // so it finds the entry and its final status cannot be overwritten by SS_PENDING.
    srb->SRB_Status = SS_PENDING;
    m_pending[srb] = request;
    drive->worker->Post(std::move(request));
    return SS_PENDING;
}

// Called back by the drive's worker with the outcome of a command. It copies the results into the
// caller's block, publishes the status and signals the event, in that order.
void SgioAspiManager::Complete(PendingRequest& request, const SgioOutcome& outcome) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closing || request.abandoned.load()) return;
    auto it = m_pending.find(request.srb);
    // The entry must be this very request: after an abort the same block address may already
    // belong to a newer one.
    if (it == m_pending.end() || it->second.get() != &request) return;

    // The mapping limits the counts to the caller's sizes. With 96 bytes asked for and a residual
    // of 60, dataBytes is 36 and the rest of the caller's buffer is left as it was.
    AspiCompletion c = MapSgioResult(outcome, request.bufLen, request.senseLen);
    SRB_ExecSCSICmd* srb = request.srb;
    if (request.command.direction == DataDirection::In && c.dataBytes > 0)
        std::memcpy(request.callerBuffer, request.command.data.get(), c.dataBytes);
    uint8_t senseRoom = std::min<uint8_t>(request.senseLen, SENSE_LEN);
    // Clears the whole sense room first, so a shorter sense leaves no old bytes behind.
    // c.senseBytes is never above senseRoom, as both are limited by senseLen and SENSE_LEN.
    std::memset(srb->SenseArea, 0, senseRoom);
    std::memcpy(srb->SenseArea, request.command.sense, c.senseBytes);
    srb->SRB_HaStat = c.haStat;
    srb->SRB_TargStat = c.targStat;
    // Nothing may use srb once the status is published, as the caller may then free the block; the
    // event is therefore taken from the request's own copy.
    m_pending.erase(it);
    PublishStatus(&srb->SRB_Status, c.status);
    if (request.notify) rvk::sync::SetEventHandle(request.event);
}

uint32_t SgioAspiManager::AbortRequest(SRB_Abort* srb) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_pending.find(srb->SRB_ToAbort);
    // A block that has already finished, or was never sent, is not pending; only the abort block
    // is written then.
    if (it == m_pending.end()) {
        srb->SRB_Status = SS_ABORT_FAIL;
        return SS_ABORT_FAIL;
    }
    // This reference keeps the request alive after the erase, for the status and event below.
    std::shared_ptr<PendingRequest> request = it->second;
    request->abandoned = true;
    m_pending.erase(it);
    // The worker may still be inside the ioctl; it works on its own buffer and drops the
    // result, so this is the last write into the aborted block.
    PublishStatus(&request->srb->SRB_Status, SS_ABORTED);
    if (request->notify) rvk::sync::SetEventHandle(request->event);
    srb->SRB_Status = SS_COMP;
    return SS_COMP;
}

// Letters run from D in table order: 'e' becomes 'E', index 1, the second drive. Letters before D,
// after Z or past the table give SS_NO_DEVICE.
uint32_t SgioAspiManager::AddressOfLetter(char letter) {
    std::lock_guard<std::mutex> lock(m_mutex);
    char upper = (letter >= 'a' && letter <= 'z') ? char(letter - 'a' + 'A') : letter;
    int index = upper - 'D';
    if (upper < 'D' || upper > 'Z' || index >= int(m_drives.size()))
        return AspiDriveAddress(SS_NO_DEVICE, 0, 0);
    return AspiDriveAddress(SS_COMP, uint8_t(index), 0);
}

int SgioAspiManager::DriveLetters(char* out, int size) {
    if (!out || size <= 0) return 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    // One place is kept for the terminator, so a size of 3 holds at most "DE" and returns 2.
    int n = std::min(int(m_drives.size()), size - 1);
    for (int i = 0; i < n; ++i)
        out[i] = char('D' + i);
    out[n] = '\0';
    return n;
}

} // namespace rvk::aspi::sgio
