/*
 * Drives the overlapped serial calls over a pseudo-terminal: the test plays the device on the
 * master side while the port under test holds the slave as COM1. A typical test starts a read or
 * write on m_port, feeds or drains m_master, waits on the event in the Overlapped record and
 * collects the byte count or the error with GetOverlappedResult. Error codes are read right after
 * the call that failed. The fixture makes a new pair for each test, so settings, timeouts and
 * queued bytes do not carry over. The last test adds a helper process to check exclusion between
 * processes.
 */
#include "ChildProcess.h"
#include "serial/Serial.h"
#include "sync/Clock.h"
#include "sync/Event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace rvk::serial {
namespace {

using rvk::sync::Event;
using rvk::sync::WaitResult;

// A pseudo-terminal pair; COM1 names its slave. The test keeps a slave descriptor of its
// own (opened before the port) to look at the line as the driver holds it.
class PtyPort : public ::testing::Test {
protected:
    void SetUp() override {
        // O_NOCTTY keeps the terminal from becoming the controlling one of the test process, and
        // O_CLOEXEC keeps a program started by exec from inheriting the descriptor and holding the
        // pair open.
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(m_master, 0);
        // The slave cannot be opened before both grantpt and unlockpt have succeeded on the
        // master.
        ASSERT_EQ(grantpt(m_master), 0);
        ASSERT_EQ(unlockpt(m_master), 0);
        // ptsname may return a static buffer that a later call overwrites, so the path is copied
        // into a string at once.
        m_slavePath = ptsname(m_master);
        m_slave = open(m_slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(m_slave, 0);
        // Must come before OpenPort, which finds the device for COM1 through this variable.
        setenv("RVK_COM1", m_slavePath.c_str(), 1);
        m_port = OpenPort("COM1");
        ASSERT_NE(m_port, kInvalidPort) << GetLastPortError();
    }
    // GoogleTest runs this even after a failed assertion in SetUp, so each handle is first
    // compared with its unset value. A test that closes one itself must put that value back, or
    // the handle would be closed twice.
    void TearDown() override {
        if (m_port != kInvalidPort) ClosePort(m_port);
        if (m_slave >= 0) close(m_slave);
        CloseMaster();
        unsetenv("RVK_COM1");
    }
    void CloseMaster() {
        if (m_master >= 0) close(m_master);
        m_master = -1;
    }
    void Send(const std::vector<uint8_t>& bytes) {
        ASSERT_EQ(write(m_master, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // Waits until the port has at least n bytes queued for reading.
    void AwaitInput(uint32_t n) {
        CommStatus status;
        // Polls the queue count without reading, so the bytes stay there for the read under test.
        // 2000 rounds of at least 1 ms allow two seconds or more before the test fails.
        for (int i = 0; i < 2000; ++i) {
            ASSERT_TRUE(ClearCommError(m_port, nullptr, &status));
            if (status.cbInQue >= n) return;
            usleep(1000);
        }
        FAIL() << "input never arrived";
    }
    // Everything the master side can read within a short quiet gap.
    std::vector<uint8_t> Drain() {
        std::vector<uint8_t> out;
        uint8_t buf[4096];
        for (;;) {
            pollfd p{m_master, POLLIN, 0};
            // The 200 ms start anew after each chunk, so a long write that keeps flowing is
            // collected whole; silence, an error or a hang-up ends the loop.
            if (poll(&p, 1, 200) <= 0) break;
            ssize_t n = read(m_master, buf, sizeof buf);
            if (n <= 0) break;
            out.insert(out.end(), buf, buf + n);
        }
        return out;
    }
    // Writes enough to fill the pseudo-terminal, so that a write stays pending.
    IoResult FillingWrite(std::vector<uint8_t>& data, Overlapped* ov) {
        // 1 << 20 is 1048576 bytes, far more than a pseudo-terminal buffers while nobody reads the
        // master. The caller supplies the vector, so the data outlives this call while the write
        // is pending.
        data.assign(1 << 20, 'a');
        return WritePort(m_port, data.data(), uint32_t(data.size()), ov, nullptr);
    }

    int m_master = -1;
    int m_slave = -1;
    std::string m_slavePath;
    PortHandle m_port = kInvalidPort;
};

// Fourteen bytes, the length most reads below ask for. The final FF is a byte that error marking
// doubles, so a whole record also shows that the doubling is undone.
const std::vector<uint8_t> kRecord = {0x00, 0x00, 0x00, 0x05, 0x00, 0x0A, 0x00,
                                      0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF};

LineSettings AnalyzerLine() {
    LineSettings s;
    s.baudRate = 38400;
    s.dataBits = 8;
    s.parity = Parity::Mark;
    s.stopBits = StopBits::One;
    return s;
}

TEST_F(PtyPort, LineSettingsReachTheDriverWherePossible) {
    ASSERT_TRUE(SetLineSettings(m_port, AnalyzerLine()));
    termios t{};
    // Line settings belong to the terminal and not to a descriptor, so the test's own slave
    // descriptor shows what the port has set.
    ASSERT_EQ(tcgetattr(m_slave, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B38400));
    EXPECT_EQ(cfgetispeed(&t), speed_t(B38400));
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
    // A pseudo-terminal drops PARENB; the rest of mark parity is still held.
    EXPECT_TRUE(t.c_cflag & PARODD);
    // CMSPAR makes the parity bit fixed instead of computed; together with PARODD it is held at 1,
    // which is mark parity.
    EXPECT_TRUE(t.c_cflag & CMSPAR);
    EXPECT_FALSE(t.c_cflag & CSTOPB);
    EXPECT_TRUE(t.c_cflag & CLOCAL);
    EXPECT_FALSE(t.c_cflag & CRTSCTS);
    // Binary records need a raw line: ICANON would hold bytes back until a line end, ECHO would
    // send them back to the device, and ISIG would turn some, such as 03, into signals.
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG));
    // IXON would swallow 11 and 13 as flow control, and ICRNL would turn 0D into 0A.
    EXPECT_FALSE(t.c_iflag & (IXON | IXOFF | ICRNL | INPCK));
    EXPECT_FALSE(t.c_oflag & OPOST);

    // The two getters differ: asked returns what the caller requested, mark parity included, while
    // held is read back from the driver and shows no parity where PARENB was dropped.
    LineSettings asked, held;
    ASSERT_TRUE(GetLineSettings(m_port, &asked));
    EXPECT_EQ(asked, AnalyzerLine());
    ASSERT_TRUE(GetDriverLineSettings(m_port, &held));
    EXPECT_EQ(held.baudRate, 38400u);
    EXPECT_EQ(held.dataBits, 8);
    EXPECT_EQ(held.parity, (t.c_cflag & PARENB) ? Parity::Mark : Parity::None);

    // The loader's change of speed keeps everything else.
    LineSettings slow = asked;
    slow.baudRate = 9600;
    ASSERT_TRUE(SetLineSettings(m_port, slow));
    ASSERT_EQ(tcgetattr(m_slave, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B9600));
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_TRUE(t.c_cflag & PARODD);
}

TEST_F(PtyPort, RejectsSettingsNoLineHas) {
    LineSettings s = AnalyzerLine();
    // 12345 is not one of the standard rates, and the 9 data bits below lie outside the 5 to 8
    // that termios can express.
    s.baudRate = 12345;
    EXPECT_FALSE(SetLineSettings(m_port, s));
    EXPECT_EQ(GetLastPortError(), ERROR_INVALID_PARAMETER);
    s = AnalyzerLine();
    s.dataBits = 9;
    EXPECT_FALSE(SetLineSettings(m_port, s));
    LineSettings asked;
    ASSERT_TRUE(GetLineSettings(m_port, &asked));
    // A refused call must not be remembered as the settings asked for.
    EXPECT_NE(asked.dataBits, 9);
}

TEST_F(PtyPort, ReadCompletesAtOnceWhenTheRecordIsThere) {
    Send(kRecord);
    // Without this wait the read could start before the bytes arrive and return Pending instead of
    // Completed.
    AwaitInput(14);
    Event ev;
    Overlapped ov{ev.Handle()};
    uint8_t buf[14] = {};
    uint32_t got = 0;
    ASSERT_EQ(ReadPort(m_port, buf, 14, &ov, &got), IoResult::Completed);
    EXPECT_EQ(got, 14u);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 14), kRecord);
    // A read that completes at once still signals its event and fills its record, so a caller can
    // wait and collect in the same way for both outcomes.
    EXPECT_TRUE(ev.IsSignaled());
    uint32_t collected = 0;
    EXPECT_TRUE(GetOverlappedResult(m_port, &ov, &collected, false));
    EXPECT_EQ(collected, 14u);
}

TEST_F(PtyPort, PendingReadIsSignalledWhenTheRestArrives) {
    Event ev(true); // the read must reset it
    Overlapped ov{ev.Handle()};
    uint8_t buf[14] = {};
    ASSERT_EQ(ReadPort(m_port, buf, 14, &ov, nullptr), IoResult::Pending);
    EXPECT_EQ(GetLastPortError(), ERROR_IO_PENDING);
    EXPECT_FALSE(ev.IsSignaled());
    uint32_t got = 99;
    // With false as the last argument the call only looks: an unfinished operation is reported as
    // a failure with ERROR_IO_INCOMPLETE, and the read goes on.
    EXPECT_FALSE(GetOverlappedResult(m_port, &ov, &got, false));
    EXPECT_EQ(GetLastPortError(), ERROR_IO_INCOMPLETE);

    // The receiver's one-second wait runs out while the read stays pending.
    Send({kRecord.begin(), kRecord.begin() + 5});
    // 5 of the 14 bytes are there, and with no timeouts set a part of the record must not complete
    // the read.
    EXPECT_EQ(ev.Wait(100), WaitResult::Timeout);
    Send({kRecord.begin() + 5, kRecord.end()});
    ASSERT_EQ(ev.Wait(10000), WaitResult::Signaled);
    ASSERT_TRUE(GetOverlappedResult(m_port, &ov, &got, false));
    EXPECT_EQ(got, 14u);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 14), kRecord);
}

TEST_F(PtyPort, ReadTimeoutCompletesWithWhatCame) {
    // The total limit is 0 ms per byte times 14 plus 150 ms. Running out of time counts as success
    // with a short count, here 3, so callers must check the count as well as the result.
    ASSERT_TRUE(SetTimeouts(m_port, Timeouts{0, 0, 150, 0, 0}));
    Event ev;
    Overlapped ov{ev.Handle()};
    uint8_t buf[14] = {};
    ASSERT_EQ(ReadPort(m_port, buf, 14, &ov, nullptr), IoResult::Pending);
    Send({1, 2, 3});
    ASSERT_EQ(ev.Wait(10000), WaitResult::Signaled);
    uint32_t got = 0;
    ASSERT_TRUE(GetOverlappedResult(m_port, &ov, &got, true));
    EXPECT_EQ(got, 3u);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 3), (std::vector<uint8_t>{1, 2, 3}));

    // Blocking read (no overlapped record) with the same limit and nothing on the line.
    uint32_t none = 99;
    EXPECT_EQ(ReadPort(m_port, buf, 14, nullptr, &none), IoResult::Completed);
    EXPECT_EQ(none, 0u);
}

TEST_F(PtyPort, IntervalMaxReturnsAtOnceWithWhatIsThere) {
    ASSERT_TRUE(SetTimeouts(m_port, Timeouts{kMaxDword, 0, 0, 0, 0}));
    uint8_t buf[14] = {};
    uint32_t got = 99;
    EXPECT_EQ(ReadPort(m_port, buf, 14, nullptr, &got), IoResult::Completed);
    EXPECT_EQ(got, 0u);
    Send({7, 8});
    AwaitInput(2);
    // No event is given here; the outcome is taken from the return value and the count.
    Overlapped ov;
    EXPECT_EQ(ReadPort(m_port, buf, 14, &ov, &got), IoResult::Completed);
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(buf[0], 7);
    EXPECT_EQ(buf[1], 8);
}

TEST_F(PtyPort, ShortReadEndsByItsTimeoutRule) {
    struct Case {
        const char* rule;
        Timeouts timeouts;
    };
    // In the first case the 50 ms run from a received byte, so 150 ms of silence beforehand end
    // nothing, while a pause after 4 and 5 ends the read with 2 of 14. In the second, the first
    // arrival ends it; its limit of 60000 ms exceeds the 10000 ms wait below, so a signal within
    // that wait comes from the bytes and not from the limit.
    const Case cases[] = {
        {"gap between bytes", Timeouts{50, 0, 0, 0, 0}},
        {"first byte with a limit", Timeouts{kMaxDword, kMaxDword, 60000, 0, 0}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(SetTimeouts(m_port, c.timeouts));
        Event ev;
        Overlapped ov{ev.Handle()};
        uint8_t buf[14] = {};
        ASSERT_EQ(ReadPort(m_port, buf, 14, &ov, nullptr), IoResult::Pending) << c.rule;
        // Nothing has come: neither rule may end the read yet.
        EXPECT_EQ(ev.Wait(150), WaitResult::Timeout) << c.rule;
        // Sent in one write, so that the rule ending at the first arrival finds both bytes.
        Send({4, 5});
        ASSERT_EQ(ev.Wait(10000), WaitResult::Signaled) << c.rule;
        uint32_t got = 0;
        ASSERT_TRUE(GetOverlappedResult(m_port, &ov, &got, false)) << c.rule;
        EXPECT_EQ(got, 2u) << c.rule;
        EXPECT_EQ(buf[0], 4) << c.rule;
        EXPECT_EQ(buf[1], 5) << c.rule;
    }
}

TEST_F(PtyPort, DataBytesFFSurviveErrorMarking) {
    // The driver doubles FF while it marks errors in line; the reader must see it once.
    const std::vector<uint8_t> data = {0xFF, 0x01, 0xFF, 0xFF, 0x00, 0xFF};
    // Four of the six bytes are FF, so the driver queues ten. The FF followed by 00 matters most,
    // because an error mark also starts with FF 00.
    Send(data);
    Overlapped ov;
    uint8_t buf[6] = {};
    uint32_t got = 0;
    IoResult r = ReadPort(m_port, buf, 6, &ov, &got);
    // Nothing waited for the input, so the read may finish at once or stay pending; both are
    // right, and the second is waited out.
    if (r == IoResult::Pending)
        ASSERT_TRUE(GetOverlappedResult(m_port, &ov, &got, true));
    else
        ASSERT_EQ(r, IoResult::Completed);
    EXPECT_EQ(got, 6u);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 6), data);
    uint32_t errors = 99;
    ASSERT_TRUE(ClearCommError(m_port, &errors, nullptr));
    EXPECT_EQ(errors, 0u); // a pseudo-terminal has no line errors
}

TEST_F(PtyPort, WriteReachesThePeer) {
    Event ev;
    Overlapped ov{ev.Handle()};
    const uint8_t poll = 0x10;
    uint32_t sent = 0;
    IoResult r = WritePort(m_port, &poll, 1, &ov, &sent);
    if (r == IoResult::Pending)
        ASSERT_TRUE(GetOverlappedResult(m_port, &ov, &sent, true));
    else
        ASSERT_EQ(r, IoResult::Completed);
    EXPECT_EQ(sent, 1u);
    EXPECT_TRUE(ev.IsSignaled());
    EXPECT_EQ(Drain(), std::vector<uint8_t>{0x10});
}

TEST_F(PtyPort, PendingWriteTimesOutWithPartOfTheData) {
    // The last field is the fixed part of the write limit, 100 ms. Nobody reads the master, so the
    // write stalls when the terminal is full and the limit ends it.
    ASSERT_TRUE(SetTimeouts(m_port, Timeouts{0, 0, 0, 0, 100}));
    Event ev;
    Overlapped ov{ev.Handle()};
    std::vector<uint8_t> data;
    ASSERT_EQ(FillingWrite(data, &ov), IoResult::Pending);
    ASSERT_EQ(ev.Wait(10000), WaitResult::Signaled);
    uint32_t sent = 0;
    ASSERT_TRUE(GetOverlappedResult(m_port, &ov, &sent, false));
    // The driver took some bytes but not the whole megabyte; a timed-out write succeeds with the
    // count it reached.
    EXPECT_GT(sent, 0u);
    EXPECT_LT(sent, data.size());
}

TEST_F(PtyPort, WriteFailsWhenThePeerHangsUp) {
    close(m_slave);
    m_slave = -1;
    // Closing the master is what the slave side sees as a hang-up. The write must then fail in the
    // call itself, with a real error and not as pending.
    CloseMaster();
    const uint8_t tray = 0x20;
    Overlapped ov;
    EXPECT_EQ(WritePort(m_port, &tray, 1, &ov, nullptr), IoResult::Failed);
    EXPECT_NE(GetLastPortError(), ERROR_IO_PENDING);
    EXPECT_NE(GetLastPortError(), ERROR_SUCCESS);
}

TEST_F(PtyPort, PendingOperationsFailWhenThePeerHangsUp) {
    Event rev, wev;
    Overlapped rov{rev.Handle()}, wov{wev.Handle()};
    uint8_t buf[14];
    std::vector<uint8_t> data;
    ASSERT_EQ(ReadPort(m_port, buf, 14, &rov, nullptr), IoResult::Pending);
    ASSERT_EQ(FillingWrite(data, &wov), IoResult::Pending);
    close(m_slave);
    m_slave = -1;
    CloseMaster();
    // Failed operations must signal their events too, or a thread waiting without a limit would
    // never wake.
    ASSERT_EQ(rev.Wait(10000), WaitResult::Signaled);
    ASSERT_EQ(wev.Wait(10000), WaitResult::Signaled);
    uint32_t got;
    EXPECT_FALSE(GetOverlappedResult(m_port, &rov, &got, false));
    EXPECT_EQ(GetLastPortError(), ERROR_GEN_FAILURE);
    EXPECT_FALSE(GetOverlappedResult(m_port, &wov, &got, false));
    EXPECT_EQ(GetLastPortError(), ERROR_GEN_FAILURE);
}

TEST_F(PtyPort, PriorityByteGoesAheadOfAPendingWrite) {
    Overlapped ov;
    std::vector<uint8_t> data;
    ASSERT_EQ(FillingWrite(data, &ov), IoResult::Pending);
    ASSERT_TRUE(TransmitCommChar(m_port, 'V'));
    std::vector<uint8_t> seen;
    uint32_t sent = 0;
    // The write can finish only while someone empties the master, so the draining runs on a second
    // thread; waiting first would block for good. The vector seen is examined after the join, when
    // that thread no longer writes to it.
    std::thread reader([&] { seen = Drain(); });
    ASSERT_TRUE(GetOverlappedResult(m_port, &ov, &sent, true));
    reader.join();
    EXPECT_EQ(sent, data.size());
    ASSERT_EQ(seen.size(), data.size() + 1);
    size_t at = 0;
    // Finds the first byte that is not part of the write. An index equal to data.size() would mean
    // that V came out last, behind the whole write.
    while (at < seen.size() && seen[at] == 'a')
        ++at;
    ASSERT_LT(at, seen.size());
    EXPECT_EQ(seen[at], 'V');
    EXPECT_LT(at, data.size()) << "the byte waited behind the whole write";
}

TEST_F(PtyPort, CancelAndTransmitAbortLeaveAnotherThreadsReadAlone) {
    // The receive worker's read, issued on its own thread.
    Event theirs;
    Overlapped theirOv{theirs.Handle()};
    uint8_t theirBuf[14] = {};
    // The thread is joined before this one starts its own operations, so its read is already
    // pending by then and must outlive the thread that issued it.
    std::thread receiver(
        [&] { EXPECT_EQ(ReadPort(m_port, theirBuf, 14, &theirOv, nullptr), IoResult::Pending); });
    receiver.join();

    // This thread's own write and read, as a command sender would leave them.
    Event mine, myWrite;
    Overlapped myOv{mine.Handle()}, writeOv{myWrite.Handle()};
    uint8_t myBuf[4];
    std::vector<uint8_t> data;
    ASSERT_EQ(FillingWrite(data, &writeOv), IoResult::Pending);
    ASSERT_EQ(ReadPort(m_port, myBuf, 4, &myOv, nullptr), IoResult::Pending);
    // CancelIo takes the operations issued by the calling thread, whatever their direction, and
    // leaves the receiver's read pending.
    ASSERT_TRUE(CancelIo(m_port));
    ASSERT_EQ(mine.Wait(10000), WaitResult::Signaled);
    uint32_t got;
    EXPECT_FALSE(GetOverlappedResult(m_port, &myOv, &got, false));
    EXPECT_EQ(GetLastPortError(), ERROR_OPERATION_ABORTED);
    // CancelIo also took this thread's write.
    ASSERT_EQ(myWrite.Wait(10000), WaitResult::Signaled);
    EXPECT_FALSE(GetOverlappedResult(m_port, &writeOv, &got, false));
    EXPECT_EQ(GetLastPortError(), ERROR_OPERATION_ABORTED);

    // The record and the buffer may be used again because the cancelled write has completed. This
    // second write is ended by the purge, which goes by direction and so must spare both threads'
    // reads.
    ASSERT_EQ(FillingWrite(data, &writeOv), IoResult::Pending);
    ASSERT_TRUE(PurgeComm(m_port, PURGE_TXABORT | PURGE_TXCLEAR));
    EXPECT_FALSE(GetOverlappedResult(m_port, &writeOv, &got, true));
    EXPECT_EQ(GetLastPortError(), ERROR_OPERATION_ABORTED);

    EXPECT_FALSE(theirs.IsSignaled());
    EXPECT_FALSE(GetOverlappedResult(m_port, &theirOv, &got, false));
    EXPECT_EQ(GetLastPortError(), ERROR_IO_INCOMPLETE);
    Drain(); // what was already in the driver before the purge
    Send(kRecord);
    ASSERT_EQ(theirs.Wait(10000), WaitResult::Signaled);
    ASSERT_TRUE(GetOverlappedResult(m_port, &theirOv, &got, false));
    EXPECT_EQ(got, 14u);
    EXPECT_EQ(std::vector<uint8_t>(theirBuf, theirBuf + 14), kRecord);
}

TEST_F(PtyPort, ReceiveAbortEndsAnyThreadsReadAndClearEmptiesTheQueue) {
    Event ev;
    Overlapped ov{ev.Handle()};
    uint8_t buf[14];
    // The read is issued on another thread to show that PURGE_RXABORT, unlike CancelIo, does not
    // go by the issuing thread.
    std::thread([&] { ReadPort(m_port, buf, 14, &ov, nullptr); }).join();
    ASSERT_TRUE(PurgeComm(m_port, PURGE_RXABORT));
    ASSERT_EQ(ev.Wait(10000), WaitResult::Signaled);
    uint32_t got;
    EXPECT_FALSE(GetOverlappedResult(m_port, &ov, &got, false));
    EXPECT_EQ(GetLastPortError(), ERROR_OPERATION_ABORTED);

    Send(kRecord);
    // Makes sure the record is in the queue before the purge; bytes arriving later would survive
    // it and spoil the count below.
    AwaitInput(14);
    ASSERT_TRUE(PurgeComm(m_port, PURGE_RXCLEAR));
    CommStatus status;
    ASSERT_TRUE(ClearCommError(m_port, nullptr, &status));
    EXPECT_EQ(status.cbInQue, 0u);
    // A record sent after the purge is read whole, with nothing of the old one before it.
    Send({9, 9, 9, 9});
    // All zeros mean no time limit, so the blocking read waits until all 4 bytes have come.
    ASSERT_TRUE(SetTimeouts(m_port, Timeouts{0, 0, 0, 0, 0}));
    uint32_t n = 0;
    ASSERT_EQ(ReadPort(m_port, buf, 4, nullptr, &n), IoResult::Completed);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 4), (std::vector<uint8_t>{9, 9, 9, 9}));
}

TEST_F(PtyPort, PortIsExclusiveUntilClosed) {
    EXPECT_EQ(OpenPort("COM1"), kInvalidPort);
    EXPECT_EQ(GetLastPortError(), ERROR_ACCESS_DENIED);

    Event ev;
    Overlapped ov{ev.Handle()};
    uint8_t buf[14];
    ASSERT_EQ(ReadPort(m_port, buf, 14, &ov, nullptr), IoResult::Pending);
    // ClosePort must finish the pending read before it returns, which is why the event is checked
    // without a wait. The record and the buffer are locals that a late completion would write to
    // after they are gone.
    ASSERT_TRUE(ClosePort(m_port));
    // Closing ends the pending read, so its record is free again.
    EXPECT_TRUE(ev.IsSignaled());
    EXPECT_EQ(ov.Internal, ERROR_OPERATION_ABORTED);
    // The old value is kept to show that calls on a closed handle are refused, and m_port is
    // cleared so that TearDown does not close it again.
    PortHandle closed = m_port;
    m_port = kInvalidPort;
    EXPECT_FALSE(PurgeComm(closed, PURGE_RXCLEAR));
    EXPECT_EQ(GetLastPortError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(ReadPort(closed, buf, 1, &ov, nullptr), IoResult::Failed);

    m_port = OpenPort("COM1");
    EXPECT_NE(m_port, kInvalidPort);
}

// Another process: refused while the port is held, also when it is privileged (tests run as
// root here), and the holder's line is left alone. A process that took the descriptor over
// shares the hold, which outlives the opener's close.
TEST_F(PtyPort, PortIsExclusiveBetweenProcessesForEveryUser) {
    using rvk::test::ChildProcess;
    LineSettings slow = AnalyzerLine();
    // A speed set on purpose, so that the check after the other process's attempt can tell whether
    // the refused open touched the line.
    slow.baudRate = 9600;
    ASSERT_TRUE(SetLineSettings(m_port, slow));
    {
        ChildProcess other(RVK_SERIAL_PORT_HOLDER, {"open", "COM1"});
        EXPECT_EQ(other.Receive(), int32_t(ERROR_ACCESS_DENIED));
        // The helper stays in its receive until this word comes, then closes what it holds and
        // ends.
        other.Send(1);
        EXPECT_EQ(other.Wait(), 0);
    }
    termios t{};
    ASSERT_EQ(tcgetattr(m_slave, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B9600));

    ChildProcess partner(RVK_SERIAL_PORT_HOLDER, {"adopt", std::to_string(getpid()),
                                                  std::to_string(PortDescriptor(m_port))});
    // The 0 tells that the helper already holds the descriptor. Closing here before that answer
    // could leave the port free for a moment, and the next open would succeed.
    ASSERT_EQ(partner.Receive(), 0);
    ASSERT_TRUE(ClosePort(m_port));
    m_port = OpenPort("COM1");
    EXPECT_EQ(m_port, kInvalidPort);
    EXPECT_EQ(GetLastPortError(), ERROR_ACCESS_DENIED);
    partner.Send(1);
    // The helper's exit must come before the reopening, since its copy of the descriptor is what
    // still keeps the port taken.
    EXPECT_EQ(partner.Wait(), 0);
    m_port = OpenPort("COM1");
    EXPECT_NE(m_port, kInvalidPort) << GetLastPortError();
}

} // namespace
} // namespace rvk::serial
