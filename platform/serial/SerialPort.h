#pragma once
// One open tty standing in for a COM port: line settings, time-outs and a worker thread that
// carries the overlapped reads and writes to completion with poll().
#include "SerialTypes.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>

namespace rvk::serial {

class SerialPort {
public:
    // Opens path exclusively; null with *error set on failure.
    static std::unique_ptr<SerialPort> Open(const std::string& path, uint32_t* error);
    // Takes over fd, a tty another process opened and set up, leaving its line as it is;
    // null with *error set (fd untouched) when fd is no tty.
    static std::unique_ptr<SerialPort> Adopt(int fd, uint32_t* error);
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    dev_t Device() const { return m_device; }
    int Descriptor() const { return m_fd; }

    // Applies what the driver holds of the settings; fails only when it takes none of them.
    bool SetLineSettings(const LineSettings& settings, uint32_t* error);
    // The settings last asked for.
    LineSettings GetLineSettings() const;
    // What the driver really holds now (a pseudo-terminal drops parity, for one).
    bool GetDriverLineSettings(LineSettings* out, uint32_t* error) const;

    void SetTimeouts(const Timeouts& timeouts);
    Timeouts GetTimeouts() const;

    // ov null: the call blocks until the operation completes.
    IoResult Read(void* buffer, uint32_t count, Overlapped* ov, uint32_t* transferred,
                  uint32_t* error);
    IoResult Write(const void* buffer, uint32_t count, Overlapped* ov, uint32_t* transferred,
                   uint32_t* error);
    bool GetOverlappedResult(Overlapped* ov, uint32_t* transferred, bool wait, uint32_t* error);

    // Sends one byte ahead of any pending write; fails while the previous one still waits.
    bool TransmitChar(uint8_t byte, uint32_t* error);
    bool Purge(uint32_t flags, uint32_t* error);
    void ClearError(uint32_t* errors, CommStatus* status);
    // Cancels the pending operations that the calling thread started.
    void CancelThreadIo();

    // Completes every pending operation as aborted and stops the worker.
    void Close();

private:
    struct Operation;
    using OperationPtr = std::shared_ptr<Operation>;

    SerialPort(int fd, dev_t device, int wakeFd);

    IoResult Start(const OperationPtr& op, uint32_t* transferred, uint32_t* error);
    // Everything below runs with m_lock held.
    void Arm(Operation& op);
    void Finish(const OperationPtr& op, uint32_t status);
    void PopFront(std::deque<OperationPtr>& queue);
    void FailAll(std::deque<OperationPtr>& queue, uint32_t status);
    void AbortThreadOps(std::deque<OperationPtr>& queue);
    bool ReadInto(Operation& op);
    bool WriteFrom(Operation& op);
    void Unmark(Operation& op, uint8_t byte);
    bool ReadIsSatisfied(const Operation& op) const;
    void ServiceReads();
    void ServiceWrites();
    void ServiceDeadlines();
    uint64_t NextDeadline() const;
    void CollectCounters();
    void Wake();
    void Run();

    int m_fd;
    dev_t m_device;
    int m_wakeFd;

    mutable std::mutex m_lock;
    std::condition_variable m_done;
    LineSettings m_line;
    Timeouts m_timeouts;
    std::deque<OperationPtr> m_reads;
    std::deque<OperationPtr> m_writes;
    bool m_priorityPending = false;
    uint8_t m_priorityByte = 0;
    uint32_t m_errors = 0;
    // Marking of received errors (PARMRK): bytes of an escape not yet complete.
    int m_markState = 0;
    bool m_marking = false;
    bool m_haveCounters = false;
    struct Counters {
        int frame = 0, parity = 0, overrun = 0, brk = 0, bufOverrun = 0;
    } m_counters;
    bool m_closed = false;
    // Taken over from another process, which owns the tty's exclusive mode.
    bool m_adopted = false;
    std::thread m_worker;
};

} // namespace rvk::serial
