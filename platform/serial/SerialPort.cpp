/*
 * Runs one tty with a worker thread and two queues of operations, one for reads and one for
 * writes. Start tries an operation on the calling thread when nothing is ahead of it; what does
 * not finish there is queued, and the worker polls the tty and moves the front of each queue
 * along. Time limits begin when Arm finds an operation next in line, not when it is queued. Finish
 * fills in the caller's record and wakes the waiters. One lock guards the queues, settings and
 * error word, and the worker gives it up only while it polls.
 */
#include "SerialPort.h"

#include "sync/Clock.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace rvk::serial {

using rvk::sync::NowMs;

// One read or write. Queue and starting call share it, but data and ov point into the caller's
// memory, which must stay valid until the operation is finished.
struct SerialPort::Operation {
    bool read = true;
    uint8_t* data = nullptr;
    uint32_t count = 0;
    uint32_t done = 0;
    Overlapped* ov = nullptr;
    // The thread that started it; AbortThreadOps cancels by this.
    std::thread::id owner;
    // Time limits, in program milliseconds; armed when the operation reaches the front.
    bool armed = false;
    // Needed beside the deadline because a total of 0 means no limit, not one that has already
    // passed.
    bool hasTotal = false;
    uint64_t totalDeadline = 0;
    uint32_t interval = 0; // 0: no interval limit
    uint64_t lastByte = 0;
    bool returnAtOnce = false;  // read what is there and return
    bool returnWhenAny = false; // return as soon as any byte is there
    // What a blocking call in Start waits for; status holds its result from then on.
    bool finished = false;
    uint32_t status = 0;
};

namespace {

struct BaudEntry {
    uint32_t baud;
    speed_t speed;
};
constexpr BaudEntry kBauds[] = {
    {110, B110},     {300, B300},     {600, B600},       {1200, B1200},
    {2400, B2400},   {4800, B4800},   {9600, B9600},     {19200, B19200},
    {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400},
};

// Takes exact rates only: 9600 is found, 14400 is not and makes SetLineSettings fail with
// ERROR_INVALID_PARAMETER.
bool SpeedFor(uint32_t baud, speed_t* speed) {
    for (const auto& e : kBauds)
        if (e.baud == baud) {
            *speed = e.speed;
            return true;
        }
    return false;
}

// Gives 0 for a speed outside the table, which an adopted tty may well have.
uint32_t BaudFor(speed_t speed) {
    for (const auto& e : kBauds)
        if (e.speed == speed) return e.baud;
    return 0;
}

uint32_t ErrorFromErrno(int err) {
    switch (err) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
    case ENOTDIR:
        return ERROR_FILE_NOT_FOUND;
    // EBUSY is what opening a tty in exclusive mode gives, so a port held elsewhere reads as
    // access denied.
    case EACCES:
    case EPERM:
    case EBUSY:
        return ERROR_ACCESS_DENIED;
    default:
        return ERROR_GEN_FAILURE;
    }
}

// Worked out in 64 bits, since multiplier times count can pass 32 bits. A multiplier of 2, 100
// bytes and a constant of 50 give 250 ms; all zero gives 0, which Arm takes as no limit.
uint64_t Limit(uint32_t multiplier, uint32_t count, uint32_t constant) {
    return uint64_t(multiplier) * count + constant;
}

} // namespace

SerialPort::SerialPort(int fd, dev_t device, int wakeFd)
    : m_fd(fd), m_device(device), m_wakeFd(wakeFd) {}

std::unique_ptr<SerialPort> SerialPort::Open(const std::string& path, uint32_t* error) {
    // O_NOCTTY keeps the tty from becoming the process's controlling terminal. O_NONBLOCK keeps
    // the open from waiting for a carrier and lets reads and writes run under the lock without
    // blocking. O_CLOEXEC keeps the descriptor out of programs started later.
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = ErrorFromErrno(errno);
        return nullptr;
    }
    struct stat st {};
    // A character device that is no terminal, such as /dev/null, ends here.
    if (!isatty(fd) || fstat(fd, &st) != 0) {
        ::close(fd);
        *error = ERROR_FILE_NOT_FOUND;
        return nullptr;
    }
    // A COM port belongs to one opener at a time. The tty's exclusive mode does not bind a
    // privileged opener, the advisory lock binds everyone; it is taken first, so a port held
    // elsewhere is left exactly as its holder has it. The lock belongs to the open file, so a
    // process that takes this descriptor over shares it and keeps the port held.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        *error = errno == EWOULDBLOCK ? ERROR_ACCESS_DENIED : ErrorFromErrno(errno);
        ::close(fd);
        return nullptr;
    }
    // Makes later opens by ordinary users fail with EBUSY, including those of programs that ignore
    // the advisory lock.
    if (ioctl(fd, TIOCEXCL) != 0) {
        *error = ErrorFromErrno(errno);
        ::close(fd);
        return nullptr;
    }
    int wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) {
        *error = ERROR_GEN_FAILURE;
        ioctl(fd, TIOCNXCL);
        ::close(fd);
        return nullptr;
    }
    // Binary from the start: no line editing, echo or translation may touch the bytes.
    termios t{};
    if (tcgetattr(fd, &t) == 0) {
        cfmakeraw(&t);
        // CLOCAL ignores the modem's carrier line, so a cable without it still works; CREAD
        // switches the receiver on.
        t.c_cflag |= CLOCAL | CREAD;
        // Has to follow cfmakeraw, which clears this flag. Unmark relies on the marks to find
        // bytes received in error.
        t.c_iflag |= PARMRK;
        // With a minimum of 1, an empty non-blocking read gives EAGAIN; with 0 it could return 0,
        // which ReadInto takes for a hang-up.
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        tcsetattr(fd, TCSANOW, &t);
    }
    std::unique_ptr<SerialPort> port(new SerialPort(fd, st.st_rdev, wakeFd));
    // tcsetattr may succeed after applying only part of the set, so the flag is read back. Unmark
    // must follow what the driver holds: with marking on but not undone, each data byte FF would
    // arrive twice.
    if (tcgetattr(fd, &t) == 0) port->m_marking = (t.c_iflag & PARMRK) != 0;
    serial_icounter_struct ic{};
    // The counts at opening are the baseline, so errors from before it are not reported. A driver
    // without counters leaves error detection to the marks.
    if (ioctl(fd, TIOCGICOUNT, &ic) == 0) {
        port->m_haveCounters = true;
        port->m_counters = {ic.frame, ic.parity, ic.overrun, ic.brk, ic.buf_overrun};
    }
    // Started last, because Run uses the fields set above. The plain pointer holds as long as the
    // worker runs, since Close joins it before the object goes.
    port->m_worker = std::thread([p = port.get()] { p->Run(); });
    return port;
}

std::unique_ptr<SerialPort> SerialPort::Adopt(int fd, uint32_t* error) {
    struct stat st {};
    // The failure paths here leave fd open, as it stays the caller's until a port is returned.
    if (fd < 0 || !isatty(fd) || fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
        *error = ERROR_INVALID_HANDLE;
        return nullptr;
    }
    // The worker polls; the flag lives in the open file both processes share, and its owner
    // set it already when it opened the port through this layer.
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || (!(flags & O_NONBLOCK) && fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0)) {
        *error = ERROR_GEN_FAILURE;
        return nullptr;
    }
    int wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) {
        *error = ERROR_GEN_FAILURE;
        return nullptr;
    }
    std::unique_ptr<SerialPort> port(new SerialPort(fd, st.st_rdev, wakeFd));
    port->m_adopted = true;
    termios t{};
    if (tcgetattr(fd, &t) == 0) port->m_marking = (t.c_iflag & PARMRK) != 0;
    uint32_t ignored = 0;
    // An adopted port has had no settings asked of it here, so GetLineSettings starts with what
    // the driver holds.
    port->GetDriverLineSettings(&port->m_line, &ignored);
    serial_icounter_struct ic{};
    if (ioctl(fd, TIOCGICOUNT, &ic) == 0) {
        port->m_haveCounters = true;
        port->m_counters = {ic.frame, ic.parity, ic.overrun, ic.brk, ic.buf_overrun};
    }
    port->m_worker = std::thread([p = port.get()] { p->Run(); });
    return port;
}

SerialPort::~SerialPort() {
    Close();
}

void SerialPort::Close() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Makes a second call do nothing, so the destructor does not close the descriptors again
        // after an explicit Close.
        if (m_closed) return;
        m_closed = true;
        // Ends the pending operations, so that threads blocked in Start or GetOverlappedResult
        // return instead of waiting for a worker that is about to stop.
        FailAll(m_reads, ERROR_OPERATION_ABORTED);
        FailAll(m_writes, ERROR_OPERATION_ABORTED);
    }
    Wake();
    // The lock is released by now, as the worker needs it to see m_closed and leave. The
    // descriptors are closed only after the join, because the worker may still be polling them.
    if (m_worker.joinable()) m_worker.join();
    // Exclusive mode belongs to the tty, not the descriptor, so an adopter leaves it on for the
    // process that set it.
    if (!m_adopted) ioctl(m_fd, TIOCNXCL);
    ::close(m_fd);
    ::close(m_wakeFd);
}

bool SerialPort::SetLineSettings(const LineSettings& s, uint32_t* error) {
    speed_t speed;
    // This range also keeps the index into kSizes within its four entries.
    if (!SpeedFor(s.baudRate, &speed) || s.dataBits < 5 || s.dataBits > 8) {
        *error = ERROR_INVALID_PARAMETER;
        return false;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_closed) {
        *error = ERROR_INVALID_HANDLE;
        return false;
    }
    termios t{};
    if (tcgetattr(m_fd, &t) != 0) {
        *error = ERROR_GEN_FAILURE;
        return false;
    }
    // Assigned rather than added, so any translation or stripping of input that was set before is
    // gone.
    t.c_iflag = PARMRK;
    if (s.checkParity) t.c_iflag |= INPCK;
    if (s.xonXoff) t.c_iflag |= IXON | IXOFF;
    t.c_oflag = 0;
    t.c_lflag = 0;
    static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    // 8 data bits take index 3, CS8. The whole field is replaced, which also clears old parity,
    // stop bit and flow control flags.
    t.c_cflag = CREAD | CLOCAL | kSizes[s.dataBits - 5];
    switch (s.parity) {
    case Parity::None:
        break;
    case Parity::Odd:
        t.c_cflag |= PARENB | PARODD;
        break;
    case Parity::Even:
        t.c_cflag |= PARENB;
        break;
    // CMSPAR makes the parity bit constant: 1 with PARODD (mark), 0 without it (space).
    case Parity::Mark:
        t.c_cflag |= PARENB | PARODD | CMSPAR;
        break;
    case Parity::Space:
        t.c_cflag |= PARENB | CMSPAR;
        break;
    }
    if (s.stopBits != StopBits::One) t.c_cflag |= CSTOPB;
    if (s.ctsFlow) t.c_cflag |= CRTSCTS;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    // On Linux the speed is kept in c_cflag, so it is set after that field has been rebuilt.
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    // The driver keeps what it can hold and drops the rest without failing; one that refuses
    // the whole set over a parity it lacks still gets everything else.
    if (tcsetattr(m_fd, TCSANOW, &t) != 0) {
        t.c_cflag &= ~(PARENB | PARODD | CMSPAR);
        if (tcsetattr(m_fd, TCSANOW, &t) != 0) {
            *error = ERROR_GEN_FAILURE;
            return false;
        }
    }
    // Modem lines: a pseudo-terminal has none, which is no reason to fail.
    int dtr = TIOCM_DTR, rts = TIOCM_RTS;
    // dtr and rts are bit masks: TIOCMBIS raises the lines named in the mask and TIOCMBIC lowers
    // them, leaving the others alone.
    ioctl(m_fd, s.dtrOn ? TIOCMBIS : TIOCMBIC, &dtr);
    ioctl(m_fd, s.rtsOn ? TIOCMBIS : TIOCMBIC, &rts);
    termios held{};
    if (tcgetattr(m_fd, &held) == 0) m_marking = (held.c_iflag & PARMRK) != 0;
    // Keeps what was asked, even where the driver dropped part of it, and only once the driver has
    // accepted a set; a failed call leaves the old settings.
    m_line = s;
    return true;
}

LineSettings SerialPort::GetLineSettings() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_line;
}

bool SerialPort::GetDriverLineSettings(LineSettings* out, uint32_t* error) const {
    std::lock_guard<std::mutex> guard(m_lock);
    termios t{};
    // m_closed is tested first, as after Close the descriptor number may already belong to another
    // file.
    if (m_closed || tcgetattr(m_fd, &t) != 0) {
        *error = m_closed ? ERROR_INVALID_HANDLE : ERROR_GEN_FAILURE;
        return false;
    }
    LineSettings s;
    s.baudRate = BaudFor(cfgetospeed(&t));
    switch (t.c_cflag & CSIZE) {
    case CS5:
        s.dataBits = 5;
        break;
    case CS6:
        s.dataBits = 6;
        break;
    case CS7:
        s.dataBits = 7;
        break;
    default:
        s.dataBits = 8;
        break;
    }
    if (!(t.c_cflag & PARENB))
        s.parity = Parity::None;
    else if (t.c_cflag & CMSPAR)
        s.parity = (t.c_cflag & PARODD) ? Parity::Mark : Parity::Space;
    else
        s.parity = (t.c_cflag & PARODD) ? Parity::Odd : Parity::Even;
    // The driver has a single flag for more than one stop bit, so whatever was asked beyond One
    // comes back as Two.
    s.stopBits = (t.c_cflag & CSTOPB) ? StopBits::Two : StopBits::One;
    s.checkParity = (t.c_iflag & INPCK) != 0;
    s.ctsFlow = (t.c_cflag & CRTSCTS) != 0;
    s.xonXoff = (t.c_iflag & IXON) != 0;
    int lines = 0;
    // Without modem lines, as on a pseudo-terminal, the two fields keep the defaults of
    // LineSettings.
    if (ioctl(m_fd, TIOCMGET, &lines) == 0) {
        s.dtrOn = (lines & TIOCM_DTR) != 0;
        s.rtsOn = (lines & TIOCM_RTS) != 0;
    }
    *out = s;
    return true;
}

void SerialPort::SetTimeouts(const Timeouts& timeouts) {
    std::lock_guard<std::mutex> guard(m_lock);
    // Applies to operations armed from now on; one already armed keeps the limits it has.
    m_timeouts = timeouts;
}

Timeouts SerialPort::GetTimeouts() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_timeouts;
}

IoResult SerialPort::Read(void* buffer, uint32_t count, Overlapped* ov, uint32_t* transferred,
                          uint32_t* error) {
    auto op = std::make_shared<Operation>();
    op->read = true;
    op->data = static_cast<uint8_t*>(buffer);
    op->count = count;
    op->ov = ov;
    return Start(op, transferred, error);
}

IoResult SerialPort::Write(const void* buffer, uint32_t count, Overlapped* ov,
                           uint32_t* transferred, uint32_t* error) {
    auto op = std::make_shared<Operation>();
    op->read = false;
    // Writes only read from the buffer; the pointer is shared with reads for one record type.
    op->data = static_cast<uint8_t*>(const_cast<void*>(buffer));
    op->count = count;
    op->ov = ov;
    return Start(op, transferred, error);
}

// Turns the port's time-outs into limits for one operation, counted from now. Only the first call
// has an effect, so calling it again for an operation already at the front does not extend its
// time. Callers hold m_lock.
void SerialPort::Arm(Operation& op) {
    if (op.armed) return;
    op.armed = true;
    const Timeouts& t = m_timeouts;
    uint64_t now = NowMs();
    op.lastByte = now;
    if (!op.read) {
        uint64_t total =
            Limit(t.WriteTotalTimeoutMultiplier, op.count, t.WriteTotalTimeoutConstant);
        op.hasTotal = total > 0;
        op.totalDeadline = now + total;
        return;
    }
    // The largest interval with both totals 0 asks for whatever has arrived, even nothing.
    if (t.ReadIntervalTimeout == kMaxDword && t.ReadTotalTimeoutMultiplier == 0 &&
        t.ReadTotalTimeoutConstant == 0) {
        op.returnAtOnce = true;
        return;
    }
    // This combination waits up to the constant for a first byte. It must be caught before the
    // general sum, where the huge multiplier would give a deadline far in the future.
    if (t.ReadIntervalTimeout == kMaxDword && t.ReadTotalTimeoutMultiplier == kMaxDword &&
        t.ReadTotalTimeoutConstant > 0 && t.ReadTotalTimeoutConstant < kMaxDword) {
        op.returnWhenAny = true;
        op.hasTotal = true;
        op.totalDeadline = now + t.ReadTotalTimeoutConstant;
        return;
    }
    uint64_t total = Limit(t.ReadTotalTimeoutMultiplier, op.count, t.ReadTotalTimeoutConstant);
    op.hasTotal = total > 0;
    op.totalDeadline = now + total;
    // The largest interval outside the two cases above leaves the interval limit off, as 0 does.
    if (t.ReadIntervalTimeout != kMaxDword) op.interval = t.ReadIntervalTimeout;
}

IoResult SerialPort::Start(const OperationPtr& op, uint32_t* transferred, uint32_t* error) {
    std::unique_lock<std::mutex> lock(m_lock);
    if (transferred) *transferred = 0;
    if (m_closed) {
        *error = ERROR_INVALID_HANDLE;
        return IoResult::Failed;
    }
    op->owner = std::this_thread::get_id();
    if (op->ov) {
        // Set under the lock before any transfer, so GetOverlappedResult sees the operation as
        // pending until Finish stores its status.
        op->ov->Internal = kStatusPending;
        op->ov->InternalHigh = 0;
        // An event still set from an earlier operation would otherwise announce this one too
        // early.
        if (op->ov->hEvent != rvk::sync::kNoEvent) rvk::sync::ResetEventHandle(op->ov->hEvent);
    }
    auto& queue = op->read ? m_reads : m_writes;
    // A write also has to wait for a pending priority byte, or it would overtake it.
    bool first = queue.empty() && (op->read || !m_priorityPending);
    if (first) {
        // Must come before the transfer: ReadInto looks at returnWhenAny and the test below at
        // returnAtOnce, and both are set here.
        Arm(*op);
        bool ok = op->read ? ReadInto(*op) : WriteFrom(*op);
        if (!ok) {
            op->done = 0;
            if (op->ov) op->ov->Internal = ERROR_GEN_FAILURE;
            *error = ERROR_GEN_FAILURE;
            return IoResult::Failed;
        }
        if (op->read ? (ReadIsSatisfied(*op) || op->returnAtOnce) : op->done == op->count) {
            // An operation completed on the spot still fills its record and sets its event, so a
            // caller that waits on the event anyway does not hang.
            Finish(op, ERROR_SUCCESS);
            if (transferred) *transferred = op->done;
            return IoResult::Completed;
        }
    }
    queue.push_back(op);
    if (queue.front() == op) Arm(*op); // behind a priority byte only
    lock.unlock();
    // The worker may be in a poll that does not watch for this direction or know this deadline;
    // waking it makes it build both anew.
    Wake();
    lock.lock();
    if (op->ov) {
        *error = ERROR_IO_PENDING;
        return IoResult::Pending;
    }
    // Without an overlapped record the caller waits for the end, as on a port opened so.
    m_done.wait(lock, [&] { return op->finished; });
    // A timed-out operation gets here with ERROR_SUCCESS, so the caller sees the time-out only as
    // a count below what was asked.
    if (transferred) *transferred = op->done;
    if (op->status != ERROR_SUCCESS) {
        *error = op->status;
        return IoResult::Failed;
    }
    return IoResult::Completed;
}

// Callers hold m_lock. The count and status go in before the event is set, so a thread woken by it
// finds both in the record; after that the caller may reuse the record.
void SerialPort::Finish(const OperationPtr& op, uint32_t status) {
    op->finished = true;
    op->status = status;
    if (op->ov) {
        op->ov->InternalHigh = op->done;
        op->ov->Internal = status;
        if (op->ov->hEvent != rvk::sync::kNoEvent) rvk::sync::SetEventHandle(op->ov->hEvent);
    }
    // Blocking calls and GetOverlappedResult share this one condition, so all are woken and each
    // checks its own operation.
    m_done.notify_all();
}

void SerialPort::PopFront(std::deque<OperationPtr>& queue) {
    queue.pop_front();
    // The next operation's time starts here: if it waited 300 ms behind another, it still has its
    // full limit.
    if (!queue.empty()) Arm(*queue.front());
}

void SerialPort::FailAll(std::deque<OperationPtr>& queue, uint32_t status) {
    for (auto& op : queue)
        Finish(op, status);
    queue.clear();
}

void SerialPort::AbortThreadOps(std::deque<OperationPtr>& queue) {
    auto self = std::this_thread::get_id();
    std::deque<OperationPtr> kept;
    for (auto& op : queue) {
        if (op->owner == self)
            Finish(op, ERROR_OPERATION_ABORTED);
        else
            kept.push_back(op);
    }
    queue.swap(kept);
    // The new front may have stood behind a cancelled operation and not be armed yet; one that is
    // armed keeps its deadline.
    if (!queue.empty()) Arm(*queue.front());
}

bool SerialPort::GetOverlappedResult(Overlapped* ov, uint32_t* transferred, bool wait,
                                     uint32_t* error) {
    std::unique_lock<std::mutex> lock(m_lock);
    if (ov->Internal == kStatusPending) {
        if (!wait) {
            *error = ERROR_IO_INCOMPLETE;
            return false;
        }
        m_done.wait(lock, [&] { return ov->Internal != kStatusPending; });
    }
    // The count is handed over on failure as well, so an aborted read still tells how many bytes
    // it had stored.
    if (transferred) *transferred = ov->InternalHigh;
    if (ov->Internal != ERROR_SUCCESS) {
        *error = ov->Internal;
        return false;
    }
    return true;
}

bool SerialPort::TransmitChar(uint8_t byte, uint32_t* error) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_closed) {
            *error = ERROR_INVALID_HANDLE;
            return false;
        }
        // There is room for one waiting byte only; a second one is refused until the worker has
        // dealt with the first.
        if (m_priorityPending) {
            *error = ERROR_GEN_FAILURE;
            return false;
        }
        // Straight to the driver when it has room: ahead of what pending writes still hold.
        ssize_t n = ::write(m_fd, &byte, 1);
        if (n == 1) return true;
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            *error = ERROR_GEN_FAILURE;
            return false;
        }
        // The driver was full, so the byte waits for ServiceWrites, which sends it before going on
        // with the queued writes.
        m_priorityPending = true;
        m_priorityByte = byte;
    }
    Wake();
    return true;
}

bool SerialPort::Purge(uint32_t flags, uint32_t* error) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_closed) {
        *error = ERROR_INVALID_HANDLE;
        return false;
    }
    if (flags & PURGE_RXABORT) FailAll(m_reads, ERROR_OPERATION_ABORTED);
    if (flags & PURGE_TXABORT) FailAll(m_writes, ERROR_OPERATION_ABORTED);
    bool ok = true;
    // Empties only what the driver holds; queued writes go on unless PURGE_TXABORT is given too.
    if (flags & PURGE_TXCLEAR) ok = tcflush(m_fd, TCOFLUSH) == 0 && ok;
    if (flags & PURGE_RXCLEAR) {
        // The flush stands before "&& ok" so that it runs even when the output flush has failed.
        ok = tcflush(m_fd, TCIFLUSH) == 0 && ok;
        // The rest of a half-read mark has been flushed away; keeping the state would make the
        // next data byte look like part of it.
        m_markState = 0;
    }
    if (!ok) *error = ERROR_GEN_FAILURE;
    return ok;
}

void SerialPort::CollectCounters() {
    if (!m_haveCounters) return;
    serial_icounter_struct ic{};
    if (ioctl(m_fd, TIOCGICOUNT, &ic) != 0) return;
    // Compared for inequality, not size, so a counter that wraps round still shows as a change.
    if (ic.frame != m_counters.frame) m_errors |= CE_FRAME;
    if (ic.parity != m_counters.parity && m_line.checkParity) m_errors |= CE_RXPARITY;
    if (ic.overrun != m_counters.overrun) m_errors |= CE_OVERRUN;
    if (ic.brk != m_counters.brk) m_errors |= CE_BREAK;
    if (ic.buf_overrun != m_counters.bufOverrun) m_errors |= CE_RXOVER;
    // The baseline moves for all counters, so parity errors that came while checking was off are
    // not reported after it is switched on.
    m_counters = {ic.frame, ic.parity, ic.overrun, ic.brk, ic.buf_overrun};
}

void SerialPort::ClearError(uint32_t* errors, CommStatus* status) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_closed) CollectCounters();
    if (errors) *errors = m_errors;
    // Cleared even when the caller passed no place for the errors, so that call discards them.
    m_errors = 0;
    if (status) {
        int in = 0, out = 0;
        if (m_closed || ioctl(m_fd, FIONREAD, &in) != 0) in = 0;
        if (m_closed || ioctl(m_fd, TIOCOUTQ, &out) != 0) out = 0;
        // Counts what this layer still holds on top of the driver's queue: a waiting priority byte
        // and a 100-byte write with 40 sent make 61.
        uint32_t queued = m_priorityPending ? 1 : 0;
        for (const auto& op : m_writes)
            queued += op->count - op->done;
        status->cbInQue = static_cast<uint32_t>(std::max(in, 0));
        status->cbOutQue = static_cast<uint32_t>(std::max(out, 0)) + queued;
    }
}

void SerialPort::CancelThreadIo() {
    std::lock_guard<std::mutex> guard(m_lock);
    AbortThreadOps(m_reads);
    AbortThreadOps(m_writes);
}

bool SerialPort::ReadIsSatisfied(const Operation& op) const {
    return op.done == op.count || (op.returnWhenAny && op.done > 0);
}

// True means that the device works, not that the read is complete; callers test that with
// ReadIsSatisfied. False means the device failed.
bool SerialPort::ReadInto(Operation& op) {
    uint8_t raw[512];
    // One pass may not be enough even when the bytes are there, as undoing marks shrinks them: 10
    // raw bytes with one doubled FF give 9.
    while (op.done < op.count) {
        size_t want = std::min<size_t>(sizeof raw, op.count - op.done);
        ssize_t n = ::read(m_fd, raw, want);
        if (n < 0 && errno == EINTR) continue;
        // The driver has no more for now; what came stays counted in done and a later pass
        // continues from there.
        if (n < 0 && errno == EAGAIN) return true;
        if (n <= 0) return false; // hang-up or a failed device
        op.lastByte = NowMs();
        for (ssize_t i = 0; i < n; ++i)
            Unmark(op, raw[i]);
        if (op.returnWhenAny && op.done > 0) return true;
    }
    return true;
}

// Undoes the marking one byte at a time: raw 41 FF FF 42 is stored as 41 FF 42. The state is kept
// in the port, not the operation, so a sequence split between two driver reads is still put
// together.
void SerialPort::Unmark(Operation& op, uint8_t b) {
    // The driver marks a byte received in error as FF 00 b, a break as FF 00 00, and doubles
    // a data byte FF; every marked sequence yields at most as many bytes as it holds.
    if (!m_marking) {
        op.data[op.done++] = b;
        return;
    }
    switch (m_markState) {
    case 0:
        if (b == 0xFF)
            m_markState = 1;
        else
            op.data[op.done++] = b;
        return;
    case 1:
        if (b == 0x00) {
            m_markState = 2;
            return;
        }
        op.data[op.done++] = 0xFF;
        m_markState = 0;
        if (b != 0xFF) op.data[op.done++] = b;
        return;
    // The third byte of a mark: FF 00 41 stores 41, the byte received in error, and a break stores
    // a zero byte.
    default:
        m_markState = 0;
        op.data[op.done++] = b;
        // A driver with error counters tells the kind of error better than the mark does.
        if (!m_haveCounters)
            m_errors |= b == 0 ? CE_BREAK : (m_line.checkParity ? CE_RXPARITY : CE_FRAME);
        return;
    }
}

// Returns as ReadInto does: true with done below count means that the driver is full for now.
bool SerialPort::WriteFrom(Operation& op) {
    while (op.done < op.count) {
        ssize_t n = ::write(m_fd, op.data + op.done, op.count - op.done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return true;
        if (n <= 0) return false;
        op.done += static_cast<uint32_t>(n);
    }
    return true;
}

void SerialPort::ServiceWrites() {
    if (m_priorityPending) {
        ssize_t n = ::write(m_fd, &m_priorityByte, 1);
        // Leaves the queued writes alone as well, since the priority byte has to go first.
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
        m_priorityPending = false; // sent, or lost with a failed device
    }
    while (!m_writes.empty()) {
        // A copy of the shared pointer, because PopFront drops the queue's own before Finish uses
        // the operation.
        OperationPtr op = m_writes.front();
        if (!WriteFrom(*op)) {
            PopFront(m_writes);
            Finish(op, ERROR_GEN_FAILURE);
            // Goes on to the next write, so a dead device fails the whole queue in one pass
            // instead of leaving callers waiting.
            continue;
        }
        if (op->done < op->count) return;
        PopFront(m_writes);
        Finish(op, ERROR_SUCCESS);
    }
}

void SerialPort::ServiceReads() {
    while (!m_reads.empty()) {
        OperationPtr op = m_reads.front();
        if (!ReadInto(*op)) {
            PopFront(m_reads);
            Finish(op, ERROR_GEN_FAILURE);
            continue;
        }
        // The front read still lacks bytes, and those behind it must not take them, so the order
        // of the reads is kept.
        if (!ReadIsSatisfied(*op)) return;
        PopFront(m_reads);
        Finish(op, ERROR_SUCCESS);
    }
}

void SerialPort::ServiceDeadlines() {
    uint64_t now = NowMs();
    while (!m_reads.empty()) {
        OperationPtr op = m_reads.front();
        bool total = op->hasTotal && now >= op->totalDeadline;
        // The gap counts only once a byte has come. With an interval of 20 and the last byte at
        // 1000, the read ends at 1020; with no byte yet, only the total limit can end it.
        bool gap = op->interval > 0 && op->done > 0 && now >= op->lastByte + op->interval;
        if (!total && !gap) break;
        // A time-out ends a read successfully with the bytes that came.
        PopFront(m_reads);
        Finish(op, ERROR_SUCCESS);
    }
    while (!m_writes.empty()) {
        OperationPtr op = m_writes.front();
        if (!(op->hasTotal && now >= op->totalDeadline)) break;
        PopFront(m_writes);
        // A write out of time also ends as a success, and done tells how much the driver took.
        Finish(op, ERROR_SUCCESS);
    }
}

// Looks at the two front operations only, since those behind them have no running limits. A read
// with its total ending at 1500, a last byte at 1000 and an interval of 20 gives 1020; UINT64_MAX
// means no limit is running.
uint64_t SerialPort::NextDeadline() const {
    uint64_t next = UINT64_MAX;
    if (!m_reads.empty()) {
        const Operation& op = *m_reads.front();
        if (op.hasTotal) next = std::min(next, op.totalDeadline);
        if (op.interval > 0 && op.done > 0) next = std::min(next, op.lastByte + op.interval);
    }
    if (!m_writes.empty() && m_writes.front()->hasTotal)
        next = std::min(next, m_writes.front()->totalDeadline);
    return next;
}

void SerialPort::Wake() {
    uint64_t one = 1;
    // Adds to the eventfd's counter, which stays readable until the worker reads it. A wake sent
    // just before poll starts is therefore not lost, and several in a row cost one pass.
    ssize_t n = ::write(m_wakeFd, &one, sizeof one);
    (void)n;
}

void SerialPort::Run() {
    std::unique_lock<std::mutex> lock(m_lock);
    while (!m_closed) {
        short events = 0;
        if (!m_reads.empty()) events |= POLLIN;
        if (!m_writes.empty() || m_priorityPending) events |= POLLOUT;
        // Without a deadline poll waits until the tty or a wake ends it.
        int timeout = -1;
        uint64_t next = NextDeadline();
        if (next != UINT64_MAX) {
            uint64_t now = NowMs();
            // A deadline already passed gives 0, so poll returns at once and ServiceDeadlines ends
            // the operation.
            uint64_t left = next > now ? next - now : 0;
            timeout = rvk::sync::Clock::Instance().RealPollTimeout(
                static_cast<uint32_t>(std::min<uint64_t>(left, kMaxDword - 1)));
        }
        // With nothing pending the port is left out: a hung-up tty would wake poll forever.
        pollfd fds[2] = {{events ? m_fd : -1, events, 0}, {m_wakeFd, POLLIN, 0}};
        lock.unlock();
        int r = poll(fds, 2, timeout);
        lock.lock();
        if (r < 0 && errno != EINTR) break;
        if (fds[1].revents & POLLIN) {
            uint64_t value;
            ssize_t n = ::read(m_wakeFd, &value, sizeof value);
            (void)n;
        }
        // Close has already ended the operations by now, so nothing is left to serve.
        if (m_closed) break;
        short got = fds[0].revents;
        // Errors and hang-ups go to both services: the failing read or write there is what ends
        // the pending operations.
        if (got & (POLLOUT | POLLERR | POLLHUP)) ServiceWrites();
        if (got & (POLLIN | POLLERR | POLLHUP)) ServiceReads();
        // Runs after the transfers, so bytes that came in time for this pass are counted before a
        // limit ends their read.
        ServiceDeadlines();
    }
}

} // namespace rvk::serial
