/*
 * Serves SCSI request blocks by passing them to the emulator over its local socket. Short
 * questions go through Query, which opens a connection, sends one line and reads the answer.
 * Execute does its handshake in the caller's thread, then leaves the block pending and hands the
 * connection to a thread running Complete, which writes the results back. Abort, the destructor
 * and Complete settle under m_lock who may still write a block, through the finished and aborted
 * flags. Finished entries are joined and removed by the next Execute that passes its checks, or at
 * destruction.
 */
#include "EmulatorManager.h"

#include "SocketConnection.h"
#include "SocketPath.h"
#include "TextCodec.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace rvk::emulator {

namespace {
constexpr uint32_t kMaxTransfer = 16u << 20;
constexpr int kHandshakeRealMs = 10000; // the emulator answers at once unless it is stuck

// The release store makes the fields written earlier visible to a program that polls the status
// with an acquire load.
void SetStatus(uint8_t* status, uint8_t value) {
    __atomic_store_n(status, value, __ATOMIC_RELEASE);
}

// Fills the fixed field with blanks and no terminator: "RVK EMULATOR" takes 12 characters and
// leaves 4 blanks, and a text over 16 is cut.
void PutId(char (&field)[16], const char* text) {
    std::memset(field, ' ', sizeof field);
    std::memcpy(field, text, std::min(std::strlen(text), sizeof field));
}

// The value of key in "a=1 b=2"; empty when absent.
std::string Field(const std::string& body, const std::string& key) {
    auto words = SplitWords(body);
    if (!words) return {};
    for (const std::string& w : *words) {
        KeyValue kv = SplitKeyValue(w);
        if (kv.key == key) return kv.value;
    }
    return {};
}

// The fallback covers an absent key as well as a value that is not a number.
int64_t NumberField(const std::string& body, const std::string& key, int64_t fallback = -1) {
    auto v = ParseNumber(Field(body, key));
    return v ? *v : fallback;
}
} // namespace

// One executing request, with the block's buffer, lengths and event copied at submission so that
// completion does not depend on those fields staying unchanged. The flags are read and written
// under m_lock.
struct EmulatorManager::Pending {
    SRB_ExecSCSICmd* srb = nullptr;
    uint8_t* buffer = nullptr;
    uint32_t bufferLength = 0;
    uint8_t senseLength = 0;
    bool notify = false;
    sync::EventHandle event = sync::kNoEvent;
    std::unique_ptr<SocketConnection> connection;
    std::thread thread;
    bool finished = false; // the block is no longer ours (ended, aborted or abandoned)
    bool aborted = false;
};

EmulatorManager& EmulatorManager::Instance() {
    // Built on the first call, and destroyed at exit or unload, which is when the destructor joins
    // the threads.
    static EmulatorManager manager;
    return manager;
}

EmulatorManager::~EmulatorManager() {
    {
        // Unloading: the blocks are left alone, the threads are woken and joined.
        std::lock_guard<std::mutex> guard(m_lock);
        for (auto& p : m_pending) {
            p->aborted = true;
            p->connection->Shutdown();
        }
    }
    // Joined after the lock is released, because Complete needs m_lock to finish and would
    // otherwise wait forever. With aborted set it skips the block.
    for (auto& p : m_pending)
        if (p->thread.joinable()) p->thread.join();
}

// Returns true only for an "ok" line, with the following line in body. The error text is filled
// only when the emulator answered with something else, so an untouched error means the connection
// itself failed.
bool EmulatorManager::Query(const std::vector<std::string>& words, std::string& body,
                            std::string* error) {
    SocketConnection connection;
    if (!connection.Connect(DefaultSocketPath())) return false;
    connection.SetReadTimeout(kHandshakeRealMs);
    std::string line;
    for (const std::string& w : words)
        line += (line.empty() ? "" : " ") + QuoteWord(w);
    std::string head;
    if (!connection.WriteLine(line) || !connection.ReadLine(head)) return false;
    if (head != "ok") {
        // The text after the first six characters is the reason, which DeviceType compares with
        // "no-device"; a shorter line is passed on whole.
        if (error) *error = head.size() > 6 ? head.substr(6) : head;
        return false;
    }
    body.clear();
    connection.ReadLine(body);
    return true;
}

uint32_t EmulatorManager::SupportInfo() {
    std::string body;
    int64_t count = Query({"support-info"}, body) ? NumberField(body, "count", 0) : 0;
    // Status in the second byte, adapter count in the lowest. The clamp keeps a count of 300 from
    // spilling into the status: it becomes 255.
    return (uint32_t(SS_COMP) << 8) | uint32_t(std::clamp<int64_t>(count, 0, 255));
}

std::string EmulatorManager::Letters() {
    std::string body;
    return Query({"letters"}, body) ? body : std::string();
}

uint32_t EmulatorManager::AddressOf(char letter) {
    std::string body;
    if (!Query({"address", std::string(1, letter)}, body))
        return AspiDriveAddress(SS_NO_DEVICE, 0, 0);
    unsigned ha = 0, target = 0, lun = 0;
    // All three numbers must be present, though the last is not passed on: "0:3:0" gives adapter
    // 0, target 3.
    if (std::sscanf(body.c_str(), "%u:%u:%u", &ha, &target, &lun) != 3)
        return AspiDriveAddress(SS_NO_DEVICE, 0, 0);
    return AspiDriveAddress(SS_COMP, uint8_t(ha), uint16_t(target));
}

uint32_t EmulatorManager::Send(void* request) {
    if (!request) return SS_INVALID_SRB;
    auto* head = static_cast<SRB_Header*>(request);
    uint8_t status;
    switch (head->SRB_Cmd) {
    case SC_HA_INQUIRY:
        status = AdapterInquiry(static_cast<SRB_HAInquiry*>(request));
        break;
    case SC_GET_DEV_TYPE:
        status = DeviceType(static_cast<SRB_GDEVBlock*>(request));
        break;
    case SC_EXEC_SCSI_CMD:
        // Returns without the common status write below: Execute sets the status itself, and the
        // worker may already have completed the request, so a late SS_PENDING would overwrite its
        // result.
        return Execute(static_cast<SRB_ExecSCSICmd*>(request));
    case SC_ABORT_SRB:
        status = Abort(static_cast<SRB_Abort*>(request));
        break;
    default:
        status = SS_INVALID_CMD;
        break;
    }
    head->SRB_Status = status;
    return status;
}

uint8_t EmulatorManager::AdapterInquiry(SRB_HAInquiry* srb) {
    std::string body;
    if (!Query({"ha-inquiry", std::to_string(srb->SRB_HaId)}, body)) return SS_INVALID_HA;
    srb->HA_Count = uint8_t(NumberField(body, "count", 0));
    srb->HA_SCSI_ID = uint8_t(NumberField(body, "id", 7));
    srb->HA_MaxTargets = uint8_t(NumberField(body, "max-targets", 8));
    srb->HA_MaxTransfer = kMaxTransfer;
    PutId(srb->HA_ManagerId, "RVK EMULATOR");
    PutId(srb->HA_Identifier, "EMULATED BUS");
    return SS_COMP;
}

uint8_t EmulatorManager::DeviceType(SRB_GDEVBlock* srb) {
    std::string body, error;
    std::string address = std::to_string(srb->SRB_HaId) + ":" + std::to_string(srb->SRB_Target) +
                          ":" + std::to_string(srb->SRB_Lun);
    // An emulator that cannot be reached leaves error empty and so is reported as an invalid
    // adapter, not as a missing device.
    if (!Query({"dev-type", address}, body, &error))
        return error == "no-device" ? SS_NO_DEVICE : SS_INVALID_HA;
    srb->SRB_DeviceType = uint8_t(NumberField(body, "type", 31));
    return SS_COMP;
}

uint8_t EmulatorManager::Execute(SRB_ExecSCSICmd* srb) {
    const uint8_t flags = srb->SRB_Flags;
    auto reject = [srb](uint8_t status) {
        srb->SRB_Status = status;
        return status;
    };
    // The block is checked before anything is sent, so a refusal here costs no connection and
    // starts no thread.
    if (srb->SRB_CDBLen < 1 || srb->SRB_CDBLen > CDB_MAX_LEN) return reject(SS_INVALID_SRB);
    if (srb->SRB_BufLen > 0 && !srb->SRB_BufPointer) return reject(SS_INVALID_SRB);
    if ((flags & SRB_DIR_IN) && (flags & SRB_DIR_OUT)) return reject(SS_INVALID_SRB);
    if (srb->SRB_BufLen > kMaxTransfer) return reject(SS_BUFFER_TO_BIG);
    ReapFinished();

    auto connection = std::make_unique<SocketConnection>();
    if (!connection->Connect(DefaultSocketPath())) return reject(SS_INVALID_HA);
    connection->SetReadTimeout(kHandshakeRealMs);
    const bool out = flags & SRB_DIR_OUT;
    // Zero unless data goes to the device, so for reads the WriteAll below sends nothing although
    // len still gives the buffer size.
    const uint32_t outLength = out ? srb->SRB_BufLen : 0;
    std::string line =
        "scsi " + std::to_string(srb->SRB_HaId) + ":" + std::to_string(srb->SRB_Target) + ":" +
        std::to_string(srb->SRB_Lun) + " dir=" +
        (out                    ? "out"
         : (flags & SRB_DIR_IN) ? "in"
                                : "none") +
        " len=" + std::to_string(srb->SRB_BufLen) + " cdb=" + ToHex(srb->CDBByte, srb->SRB_CDBLen) +
        " out=" + std::to_string(outLength);
    std::string answer;
    // The order is the protocol's: command line, then exactly the announced out bytes, then the
    // emulator's verdict.
    if (!connection->WriteLine(line) || !connection->WriteAll(srb->SRB_BufPointer, outLength) ||
        !connection->ReadLine(answer))
        return reject(SS_INVALID_HA);
    if (answer != "accepted") {
        // "rejected " is 9 characters long, so the number starts at index 9. A missing number or
        // one outside 1-255 falls back to SS_INVALID_SRB.
        auto status = answer.rfind("rejected ", 0) == 0 ? ParseNumberIn(answer.substr(9), 1, 255)
                                                        : std::nullopt;
        return reject(status ? uint8_t(*status) : uint8_t(SS_INVALID_SRB));
    }
    connection->SetReadTimeout(0); // the request may take as long as the emulator says

    auto pending = std::make_unique<Pending>();
    Pending* p = pending.get();
    p->srb = srb;
    p->buffer = srb->SRB_BufPointer;
    p->bufferLength = srb->SRB_BufLen;
    p->senseLength = std::min<uint8_t>(srb->SRB_SenseLen, SENSE_LEN);
    p->notify = flags & SRB_EVENT_NOTIFY;
    p->event = srb->SRB_PostProc;
    p->connection = std::move(connection);
    srb->SRB_HaStat = HASTAT_OK;
    srb->SRB_TargStat = STATUS_GOOD;
    // Has to come before the thread starts; set later, it could replace a final status already
    // written by Complete.
    SetStatus(&srb->SRB_Status, SS_PENDING);

    // Held until the thread is stored in the entry. Complete needs the same lock to mark it
    // finished, so ReapFinished cannot remove an entry whose thread member is still being
    // assigned.
    std::lock_guard<std::mutex> guard(m_lock);
    m_pending.push_back(std::move(pending));
    p->thread = std::thread([this, p] { Complete(p); });
    return SS_PENDING;
}

void EmulatorManager::Complete(Pending* p) {
    // Everything arrives into our own buffers first; the block is written under the lock.
    std::string head;
    std::vector<uint8_t> data, sense;
    bool answered = p->connection->ReadLine(head) && head.rfind("done ", 0) == 0;
    int64_t dataLength = answered ? NumberField(head, "data", -1) : -1;
    bool overrun = false;
    if (dataLength < 0 || dataLength > int64_t(kMaxTransfer)) {
        answered = false;
    } else {
        data.resize(size_t(dataLength));
        // Reads everything announced, even beyond the program's buffer, and trims afterwards. With
        // a 512-byte buffer and 2048 bytes of data, the first 512 are delivered and the request
        // ends with SS_ERR and HASTAT_DO_DU.
        answered = p->connection->ReadExact(data.data(), data.size());
        if (data.size() > p->bufferLength) {
            data.resize(p->bufferLength);
            overrun = true;
        }
        auto s = FromHex(Field(head, "sense"));
        if (s) sense = *s;
    }

    std::lock_guard<std::mutex> guard(m_lock);
    // After an abort or during unloading the block may be gone, so neither it nor its buffer is
    // touched.
    if (!p->finished && !p->aborted) {
        SRB_ExecSCSICmd* srb = p->srb;
        uint8_t status = SS_ERR;
        bool signal = p->notify;
        if (!answered) {
            // The emulator went away: nobody answers on the bus any more.
            srb->SRB_HaStat = HASTAT_SEL_TO;
        } else {
            if (!data.empty()) std::memcpy(p->buffer, data.data(), data.size());
            size_t senseBytes = std::min<size_t>(sense.size(), p->senseLength);
            if (senseBytes) std::memcpy(srb->SenseArea, sense.data(), senseBytes);
            srb->SRB_HaStat =
                overrun ? uint8_t(HASTAT_DO_DU) : uint8_t(NumberField(head, "hastat", 0));
            srb->SRB_TargStat = uint8_t(NumberField(head, "targstat", 0));
            status = overrun ? uint8_t(SS_ERR) : uint8_t(NumberField(head, "status", SS_ERR));
            // A nonzero noevent in the answer suppresses the event even if the program asked for
            // one; the status is still written.
            if (NumberField(head, "noevent", 0)) signal = false;
        }
        // Written after data, sense and the other status fields, since a polling program may read
        // or reuse the block as soon as it changes. The event follows so that a woken program
        // finds the final status.
        SetStatus(&srb->SRB_Status, status);
        if (signal) sync::SetEventHandle(p->event);
    }
    p->finished = true;
    // Closing under the lock, together with finished, is what tells ReapFinished that this thread
    // is done with the entry.
    p->connection->Close();
}

// Takes effect only while the request is still pending here; a block that is unknown or already
// completed gives SS_ABORT_FAIL. The entry stays in the list, since its thread still uses it.
uint8_t EmulatorManager::Abort(SRB_Abort* srb) {
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto& p : m_pending) {
        if (p->srb != srb->SRB_ToAbort || p->finished || p->aborted) continue;
        p->aborted = true;
        p->finished = true;
        p->connection->Shutdown(); // wakes the thread; the emulator sees the request gone
        SetStatus(&p->srb->SRB_Status, SS_ABORTED);
        if (p->notify) sync::SetEventHandle(p->event);
        return SS_COMP;
    }
    return SS_ABORT_FAIL;
}

void EmulatorManager::ReapFinished() {
    std::list<std::unique_ptr<Pending>> done;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (auto it = m_pending.begin(); it != m_pending.end();) {
            // An aborted request is finished for its block at once, but its thread may still
            // be reading; it is joined once the connection is closed.
            if ((*it)->finished && !(*it)->connection->IsOpen()) {
                // Moved out under the lock and joined after it is released, so other requests are
                // not held up while a thread ends.
                done.push_back(std::move(*it));
                it = m_pending.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& p : done)
        if (p->thread.joinable()) p->thread.join();
}

} // namespace rvk::emulator

// The emulator library's manager behind the shared entry points.
rvk::aspi::ManagerBackend& rvk::aspi::TheManager() {
    return rvk::emulator::EmulatorManager::Instance();
}
