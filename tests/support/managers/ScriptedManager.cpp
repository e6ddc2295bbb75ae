/*
 * Plays an ASPI manager whose behaviour tests set through the Scripted_ calls. An execute request
 * is logged, paired with the first fitting queued reply or a default one, and parked as pending. A
 * worker thread later writes the result into the caller's own block once program time reaches the
 * due time, so blocks and buffers must outlive their requests. Inquiries and aborts are answered
 * within the call. The entry points and the worker meet in one State, whose lock keeps a request
 * from completing while it is still being filed.
 */
#include "ScriptedManager.h"

#include "aspi/Aspi.h"
#include "sync/Clock.h"
#include "sync/Event.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Byte 0 of the inquiry data also answers SC_GET_DEV_TYPE, so both requests describe the same
// device.
struct Device {
    uint8_t ha, target, lun;
    uint8_t inquiry[96];
};

// The block stays the caller's memory, while the reply is a copy that later changes to the queue
// don't touch.
struct Pending {
    SRB_ExecSCSICmd* block;
    ScriptedReply reply;
    uint64_t due; // program ms; UINT64_MAX never
};

struct State {
    std::mutex lock;
    uint32_t supportInfo = 0;
    // The index is the adapter number; each pair holds the adapter's own SCSI ID, then its target
    // limit.
    std::vector<std::pair<uint8_t, uint8_t>> adapters;
    std::vector<Device> devices;
    std::map<char, uint32_t> letters;
    std::deque<ScriptedReply> replies;
    std::vector<ScriptedLogEntry> log;
    std::vector<Pending> pending;
    bool abortsStayPending = false;
    bool defaultGood = false; // unknown opcodes answer good status, no data
    bool failBuffers = false;
    int aborts = 0;
    // Highest number of requests pending at once on one adapter and target, whatever their LUNs.
    int maxConcurrent = 0;
    std::thread worker;
    bool stop = false;
    std::condition_variable wake;

    // The thread starts in the body because stop and wake are declared after worker and must be
    // initialised before Run uses them.
    State() {
        worker = std::thread([this] { Run(); });
    }
    ~State() {
        {
            std::lock_guard<std::mutex> g(lock);
            stop = true;
        }
        // The lock is already released here: the worker needs it to leave its wait, so joining
        // while holding it would deadlock.
        wake.notify_all();
        worker.join();
    }

    // Runs on the worker with the lock held. The smaller length limits the copy: 96 reply bytes
    // for a 36-byte buffer deliver 36.
    void Complete(Pending& p) {
        SRB_ExecSCSICmd* b = p.block;
        uint32_t n = std::min<uint32_t>(p.reply.dataLength, b->SRB_BufLen);
        if (n && b->SRB_BufPointer) std::memcpy(b->SRB_BufPointer, p.reply.data, n);
        b->SRB_HaStat = p.reply.haStat;
        b->SRB_TargStat = p.reply.targStat;
        std::memcpy(b->SenseArea, p.reply.sense, std::min<int>(b->SRB_SenseLen, 16));
        // The final status is stored after data and sense, with release order, so a caller that
        // sees it through an acquire load also sees the results. The event follows, so a woken
        // waiter finds the request finished.
        __atomic_store_n(&b->SRB_Status, p.reply.status, __ATOMIC_RELEASE);
        if ((b->SRB_Flags & SRB_EVENT_NOTIFY) && p.reply.signal)
            rvk::sync::SetEventHandle(b->SRB_PostProc);
    }

    void Run() {
        std::unique_lock<std::mutex> g(lock);
        while (!stop) {
            uint64_t now = rvk::sync::NowMs();
            // After an erase the next request moves into slot i, so the index advances only when
            // nothing was removed.
            for (size_t i = 0; i < pending.size();) {
                if (pending[i].due <= now) {
                    Complete(pending[i]);
                    pending.erase(pending.begin() + i);
                } else {
                    ++i;
                }
            }
            // Nothing notifies when a due time passes, so the worker polls. The wait also releases
            // the lock, which lets the entry points in.
            wake.wait_for(g, std::chrono::milliseconds(1));
        }
    }

    // The first match wins, so a second device added at the same address is never found.
    const Device* Find(uint8_t ha, uint8_t t, uint8_t l) const {
        for (auto& d : devices)
            if (d.ha == ha && d.target == t && d.lun == l) return &d;
        return nullptr;
    }

    // An inquiry to a known device returns its data, and opcode 0x00 succeeds even without a
    // device. Anything else, including an inquiry to an unknown address, fails unless defaultGood
    // is set.
    ScriptedReply DefaultReply(const SRB_ExecSCSICmd* b) const {
        ScriptedReply r{};
        r.opcode = 0xFF;
        r.signal = 1;
        r.status = SS_COMP;
        const Device* d = Find(b->SRB_HaId, b->SRB_Target, b->SRB_Lun);
        if (b->CDBByte[0] == 0x12 && d) {
            // Byte 4 is the allocation length: 36 yields 36 bytes, 255 yields the 96 there are.
            r.dataLength = std::min<uint32_t>(96, b->CDBByte[4]);
            std::memcpy(r.data, d->inquiry, 96);
        } else if (b->CDBByte[0] != 0x00 && !defaultGood) {
            r.status = SS_ERR;
            r.targStat = STATUS_CHKCOND;
            // Fixed-format sense: key 5 is illegal request, and 0x20 in byte 12 is invalid command
            // operation code.
            r.sense[0] = 0x70;
            r.sense[2] = 0x05;
            r.sense[7] = 10;
            r.sense[12] = 0x20;
        }
        return r;
    }
};

// Built on the first call that needs it, which also starts the worker; C++ makes this
// initialisation thread-safe.
State& S() {
    static State state;
    return state;
}

} // namespace

EXPORT uint32_t GetASPI32SupportInfo() {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    // A nonzero scripted value replaces the computed one, which for two adapters has SS_COMP in
    // the second byte and 2 in the lowest.
    if (s.supportInfo) return s.supportInfo;
    return (SS_COMP << 8) | uint32_t(s.adapters.size());
}

EXPORT uint32_t SendASPI32Command(void* srb) {
    if (!srb) return SS_INVALID_SRB;
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    auto* head = static_cast<SRB_Header*>(srb);
    ScriptedLogEntry entry{};
    entry.command = head->SRB_Cmd;
    entry.ha = head->SRB_HaId;
    entry.flags = head->SRB_Flags;
    switch (head->SRB_Cmd) {
    case SC_HA_INQUIRY: {
        s.log.push_back(entry);
        auto* inq = static_cast<SRB_HAInquiry*>(srb);
        // Adapter numbers count from 0: with two adapters, 2 is already refused.
        if (inq->SRB_HaId >= s.adapters.size()) return inq->SRB_Status = SS_INVALID_HA;
        inq->HA_Count = uint8_t(s.adapters.size());
        inq->HA_SCSI_ID = s.adapters[inq->SRB_HaId].first;
        inq->HA_MaxTargets = s.adapters[inq->SRB_HaId].second;
        return inq->SRB_Status = SS_COMP;
    }
    case SC_GET_DEV_TYPE: {
        auto* g2 = static_cast<SRB_GDEVBlock*>(srb);
        entry.target = g2->SRB_Target;
        entry.lun = g2->SRB_Lun;
        s.log.push_back(entry);
        const Device* d = s.Find(g2->SRB_HaId, g2->SRB_Target, g2->SRB_Lun);
        if (!d) return g2->SRB_Status = SS_NO_DEVICE;
        // The low five bits are the device type; the upper three are the peripheral qualifier.
        g2->SRB_DeviceType = d->inquiry[0] & 0x1F;
        return g2->SRB_Status = SS_COMP;
    }
    case SC_EXEC_SCSI_CMD: {
        auto* b = static_cast<SRB_ExecSCSICmd*>(srb);
        entry.target = b->SRB_Target;
        entry.lun = b->SRB_Lun;
        std::memcpy(entry.cdb, b->CDBByte, 16);
        entry.cdbLength = b->SRB_CDBLen;
        entry.bufferLength = b->SRB_BufLen;
        entry.timeoutSec = b->SRB_TimeoutSec;
        // Copied now, since the caller may reuse the buffer later; bytes beyond a shorter buffer
        // stay zero in the log.
        if ((b->SRB_Flags & SRB_DIR_OUT) && b->SRB_BufPointer)
            std::memcpy(entry.dataOut, b->SRB_BufPointer, std::min<uint32_t>(32, b->SRB_BufLen));
        s.log.push_back(entry);
        ScriptedReply reply{};
        bool found = false;
        // Scans past replies meant for other opcodes and leaves them queued. Among those that fit,
        // the oldest wins, so an endless 0xFF reply hides whatever was queued after it.
        for (auto it = s.replies.begin(); it != s.replies.end(); ++it) {
            if (it->opcode != 0xFF && it->opcode != b->CDBByte[0]) continue;
            reply = *it;
            found = true;
            // A repeat of 2 drops to 1 and stays, then to 0 and is erased; zero or negative values
            // are never counted down. The erase invalidates the iterator, so the loop must end
            // right after it.
            if (it->repeat > 0 && --it->repeat == 0) s.replies.erase(it);
            break;
        }
        if (!found) reply = s.DefaultReply(b);
        b->SRB_Status = SS_PENDING;
        // A negative delay is never due, so only an abort or a reset removes the request. Even a
        // delay of 0 completes on the worker, not within this call.
        uint64_t due = reply.delayMs < 0 ? UINT64_MAX : rvk::sync::NowMs() + reply.delayMs;
        s.pending.push_back({b, reply, due});
        // The new request is already in the list and counts itself: two pending on target 0 and
        // one on target 1 give 2 for target 0.
        int concurrent = 0;
        for (auto& p : s.pending)
            if (p.block->SRB_HaId == b->SRB_HaId && p.block->SRB_Target == b->SRB_Target)
                ++concurrent;
        s.maxConcurrent = std::max(s.maxConcurrent, concurrent);
        s.wake.notify_all();
        return SS_PENDING;
    }
    case SC_ABORT_SRB: {
        s.log.push_back(entry);
        auto* a = static_cast<SRB_Abort*>(srb);
        ++s.aborts;
        // The abort is counted, but its victim stays pending and can still complete normally.
        if (s.abortsStayPending) return a->SRB_Status = SS_PENDING;
        // The victim is found by its block's address. Its event is signalled even if the reply had
        // signal 0. A request that has already completed is no longer listed, so aborting it
        // fails.
        for (size_t i = 0; i < s.pending.size(); ++i) {
            if (s.pending[i].block == a->SRB_ToAbort) {
                SRB_ExecSCSICmd* b = s.pending[i].block;
                __atomic_store_n(&b->SRB_Status, uint8_t(SS_ABORTED), __ATOMIC_RELEASE);
                if (b->SRB_Flags & SRB_EVENT_NOTIFY) rvk::sync::SetEventHandle(b->SRB_PostProc);
                s.pending.erase(s.pending.begin() + i);
                return a->SRB_Status = SS_COMP;
            }
        }
        return a->SRB_Status = SS_ABORT_FAIL;
    }
    // Unknown commands are refused without a log entry.
    default:
        return head->SRB_Status = SS_INVALID_CMD;
    }
}

// Returns 1 with a zero-filled buffer, which the caller gives back through FreeASPI32Buffer, or 0
// for a null block, zero length, scripted failure or lack of memory.
EXPORT int GetASPI32Buffer(ASPI32BUFF* b) {
    if (!b || !b->AB_BufLen || S().failBuffers) return 0;
    b->AB_BufPointer = static_cast<uint8_t*>(std::calloc(1, b->AB_BufLen));
    return b->AB_BufPointer != nullptr;
}

EXPORT int FreeASPI32Buffer(ASPI32BUFF* b) {
    if (!b || !b->AB_BufPointer) return 0;
    std::free(b->AB_BufPointer);
    // With the pointer cleared, a second call on the same block returns 0 instead of freeing
    // again.
    b->AB_BufPointer = nullptr;
    return 1;
}

#ifndef SCRIPTED_WITHOUT_HANDLE_ENTRY
EXPORT intptr_t GetDriveHandleBySCSIAddr(uint8_t, uint8_t, uint8_t) {
    return -1;
}
#endif
EXPORT intptr_t GetDriveHandleByDriveLetter(char) {
    return -1;
}

EXPORT uint32_t GetScsiAddressByDriveLetter(char letter) {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    auto it = s.letters.find(letter);
    // Letters match exactly, so 'd' doesn't find an answer set for 'D'.
    return it == s.letters.end() ? AspiDriveAddress(SS_NO_DEVICE, 0, 0) : it->second;
}

EXPORT void Scripted_Reset() {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    s.supportInfo = 0;
    s.adapters.clear();
    s.devices.clear();
    s.letters.clear();
    s.replies.clear();
    s.log.clear();
    // Pending requests are dropped, not completed: their blocks keep SS_PENDING and no event is
    // signalled.
    s.pending.clear();
    s.abortsStayPending = false;
    s.defaultGood = false;
    s.failBuffers = false;
    s.aborts = 0;
    s.maxConcurrent = 0;
}
EXPORT void Scripted_SetSupportInfo(uint32_t v) {
    std::lock_guard<std::mutex> g(S().lock);
    S().supportInfo = v;
}
EXPORT void Scripted_AddAdapter(uint8_t ownId, uint8_t maxTargets) {
    std::lock_guard<std::mutex> g(S().lock);
    S().adapters.emplace_back(ownId, maxTargets);
}
EXPORT void Scripted_AddDevice(uint8_t ha, uint8_t t, uint8_t l, const uint8_t inquiry[96]) {
    std::lock_guard<std::mutex> g(S().lock);
    Device d{ha, t, l, {}};
    std::memcpy(d.inquiry, inquiry, 96);
    S().devices.push_back(d);
}
EXPORT void Scripted_SetLetter(char letter, uint32_t answer) {
    std::lock_guard<std::mutex> g(S().lock);
    S().letters[letter] = answer;
}
EXPORT void Scripted_QueueReply(const ScriptedReply* r) {
    std::lock_guard<std::mutex> g(S().lock);
    S().replies.push_back(*r);
}
EXPORT void Scripted_AbortsStayPending(int on) {
    std::lock_guard<std::mutex> g(S().lock);
    S().abortsStayPending = on != 0;
}
EXPORT int Scripted_LogCount() {
    std::lock_guard<std::mutex> g(S().lock);
    return int(S().log.size());
}
// Returns 0 and leaves out untouched when the index is outside the log.
EXPORT int Scripted_GetLog(int i, ScriptedLogEntry* out) {
    std::lock_guard<std::mutex> g(S().lock);
    if (i < 0 || size_t(i) >= S().log.size() || !out) return 0;
    *out = S().log[i];
    return 1;
}
EXPORT int Scripted_AbortCount() {
    std::lock_guard<std::mutex> g(S().lock);
    return S().aborts;
}
EXPORT int Scripted_MaxConcurrent() {
    std::lock_guard<std::mutex> g(S().lock);
    return S().maxConcurrent;
}
// Includes requests that never come due.
EXPORT int Scripted_PendingCount() {
    std::lock_guard<std::mutex> g(S().lock);
    return int(S().pending.size());
}
// The scale lives in the clock rather than in State, so Scripted_Reset leaves it as it is.
EXPORT void Scripted_SetTimeScale(double scale) {
    rvk::sync::Clock::Instance().SetScale(scale);
}
EXPORT void Scripted_DefaultGood(int on) {
    std::lock_guard<std::mutex> g(S().lock);
    S().defaultGood = on != 0;
}
EXPORT void Scripted_FailBuffers(int on) {
    std::lock_guard<std::mutex> g(S().lock);
    S().failBuffers = on != 0;
}
