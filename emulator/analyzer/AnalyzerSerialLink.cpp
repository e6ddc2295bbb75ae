/*
 * Serves the emulated serial port on a thread of its own. OnSectorsRead groups the sectors read
 * into records and queues them; Run writes the queue to the terminal and passes received bytes to
 * HandleByte, which starts the stream and keeps it alive. m_portLock guards the terminal and its
 * thread, m_mutex the stream, the faults and the queue. Where both are held, m_portLock is taken
 * first, so nothing may ask for it while holding m_mutex. A new stream or a new terminal raises
 * m_stream, by which Queue knows records that come too late.
 */
#include "AnalyzerSerialLink.h"

#include "PublishedPty.h"
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "sync/Clock.h"

namespace rvk::emulator {
namespace {

// The high byte goes first: 0x0102 is stored as 0x01, 0x02. The vector must already reach past at
// + 1, as nothing is appended.
void PutBigEndian16(std::vector<uint8_t>& out, size_t at, uint16_t value) {
    out[at] = uint8_t(value >> 8);
    out[at + 1] = uint8_t(value);
}

} // namespace

AnalyzerSerialLink::AnalyzerSerialLink(MediumView& medium, AnalyzerLinkSettings settings,
                                       ProgramClock clock)
    : m_medium(medium), m_settings(std::move(settings)), m_clock(std::move(clock)) {}

AnalyzerSerialLink::~AnalyzerSerialLink() {
    Stop();
}

uint64_t AnalyzerSerialLink::Now() const {
    return m_clock ? m_clock() : rvk::sync::NowMs();
}

// The steady clock is used because it does not jump when the system time is set.
uint64_t AnalyzerSerialLink::RealMs() {
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

bool AnalyzerSerialLink::Start(std::string* error) {
    std::lock_guard lock(m_portLock);
    return StartLocked(error);
}

bool AnalyzerSerialLink::StartLocked(std::string* error) {
    // A failed start closes whatever was opened, so a later Start begins from nothing.
    auto fail = [&](std::string why) {
        CloseAll();
        if (error) *error = std::move(why);
        return false;
    };
    if (m_thread.joinable()) return true;
    if (m_settings.portNumber < 1 || m_settings.portNumber > 4)
        return fail("port number must be 1 to 4");
    if (m_settings.folder.empty()) return fail("no folder for the serial link");

    std::string why;
    if (!m_pty.Open(m_settings.folder, m_settings.portNumber, B9600, &why)) return fail(why);

    {
        std::lock_guard lock(m_mutex);
        m_streamOn = false;
        // A record still being made for the previous terminal carries the old number, and Queue
        // drops it.
        ++m_stream;
        m_outgoing.clear();
        m_outgoingOffset = 0;
    }
    // A previous Stop left this true; it must be cleared before the thread starts, or Run would
    // end at once.
    m_stopping = false;
    m_thread = std::thread([this] { Run(); });
    return true;
}

void AnalyzerSerialLink::Stop() {
    std::lock_guard lock(m_portLock);
    StopLocked();
}

// The flag is set before the wake-up, so the thread finds it when poll returns instead of sleeping
// out its time-out. The join comes before the close because Run uses the descriptors without
// m_portLock.
void AnalyzerSerialLink::StopLocked() {
    if (m_thread.joinable()) {
        m_stopping = true;
        WakeLocked();
        m_thread.join();
    }
    CloseAll();
}

bool AnalyzerSerialLink::MoveTo(int portNumber, std::string* error) {
    // The lock is held over both steps, so no other Start or Stop can come between them.
    std::lock_guard lock(m_portLock);
    StopLocked();
    m_settings.portNumber = portNumber;
    return StartLocked(error);
}

int AnalyzerSerialLink::PortNumber() const {
    std::lock_guard lock(m_portLock);
    return m_settings.portNumber;
}

void AnalyzerSerialLink::CloseAll() {
    m_pty.Close();
}

std::string AnalyzerSerialLink::LinkPath() const {
    std::lock_guard lock(m_portLock);
    return m_pty.link;
}
std::string AnalyzerSerialLink::TerminalPath() const {
    std::lock_guard lock(m_portLock);
    return m_pty.terminal;
}

void AnalyzerSerialLink::Wake() {
    std::lock_guard lock(m_portLock);
    WakeLocked();
}

void AnalyzerSerialLink::WakeLocked() {
    // Without an open terminal there is nobody to wake. An eventfd takes its count as an 8-byte
    // integer.
    if (m_pty.wake >= 0) {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(m_pty.wake, &one, sizeof one);
    }
}

bool AnalyzerSerialLink::LineSettingsAccepted() const {
    std::lock_guard lock(m_portLock);
    return LineAccepted();
}

// Takes no lock, so that the serving thread can call it too. On Linux the master side reports the
// settings the program made on the terminal.
bool AnalyzerSerialLink::LineAccepted() const {
    termios t{};
    if (m_pty.master < 0 || tcgetattr(m_pty.master, &t) != 0) return false;
    return cfgetospeed(&t) == B38400 && (t.c_cflag & CSIZE) == CS8 && (t.c_cflag & CMSPAR) &&
           (t.c_cflag & PARODD);
}

// At a time scale of 10, a poll 300 ms ago in real time is 3000 ms old in program time but still
// counts. With a clock handed in from outside, that clock alone decides.
bool AnalyzerSerialLink::StreamingLocked(uint64_t now) const {
    if (!m_streamOn) return false;
    if (now - m_lastPollMs <= kPollTimeoutMs) return true;
    // A raised time scale speeds the disc, not the host's scheduling: on the program's clock a
    // poll is also in time within a second of real time.
    return !m_clock && RealMs() - m_lastPollRealMs <= kPollTimeoutMs;
}

bool AnalyzerSerialLink::Streaming() const {
    uint64_t now = Now();
    std::lock_guard lock(m_mutex);
    return StreamingLocked(now);
}

void AnalyzerSerialLink::SetSilent(bool silent) {
    std::lock_guard lock(m_mutex);
    m_silent = silent;
    if (silent) {
        m_outgoing.clear();
        m_outgoingOffset = 0;
    }
}

void AnalyzerSerialLink::SetRecordsSilent(bool silent) {
    std::lock_guard lock(m_mutex);
    m_recordsSilent = silent;
    m_recordsSilentFrom.reset();
    if (silent) {
        // A record partly written stays whole: the line would not cut one mid-way.
        while (m_outgoing.size() > (m_outgoingOffset > 0 ? 1u : 0u))
            m_outgoing.pop_back();
    }
}

// Lifts an earlier full silence: records flow again until a read reaches the sector.
void AnalyzerSerialLink::SetRecordsSilentFrom(int32_t lba) {
    std::lock_guard lock(m_mutex);
    m_recordsSilent = false;
    m_recordsSilentFrom = lba;
}

std::string AnalyzerSerialLink::DescribeRecordFaults() const {
    // Streaming takes m_mutex itself, and the mutex is not recursive, so it is asked before the
    // lock below.
    const bool streaming = Streaming();
    std::lock_guard lock(m_mutex);
    std::string text = "silent=";
    if (m_recordsSilentFrom)
        text += "from-lba=" + std::to_string(*m_recordsSilentFrom);
    else
        text += m_recordsSilent ? "yes" : "no";
    text += " garble=" + std::to_string(m_garbleCount);
    if (m_garbleCount) text += m_garbleKind == RecordGarble::ShortRecord ? " short" : " bad";
    text += std::string(" streaming=") + (streaming ? "yes" : "no");
    text += " records=" + std::to_string(m_recordsQueued);
    return text;
}

void AnalyzerSerialLink::GarbleNextRecords(uint32_t count, RecordGarble kind) {
    std::lock_guard lock(m_mutex);
    // The count replaces what was left of an earlier one; it does not add to it.
    m_garbleCount = count;
    m_garbleKind = kind;
}

void AnalyzerSerialLink::OnSectorsRead(int32_t lba, uint32_t count) {
    struct Due {
        int32_t lba;
        uint16_t sequence;
    };
    std::vector<Due> due;
    uint64_t stream = 0;
    {
        uint64_t now = Now();
        std::lock_guard lock(m_mutex);
        // For a limit of 100, a read of 50 sectors at LBA 50 ends at 99 and does not trigger; one
        // of 51 does. The whole read then falls silent, including records it completes before the
        // limit. The sum is made in 64 bits so that it cannot overflow.
        if (m_recordsSilentFrom && int64_t(lba) + count > *m_recordsSilentFrom) {
            m_recordsSilentFrom.reset();
            m_recordsSilent = true;
        }
        if (!StreamingLocked(now)) {
            m_streamOn = false;
            return;
        }
        stream = m_stream;
        int64_t next = lba;
        uint32_t left = count;
        while (left > 0) {
            // A record keeps the address of its first sector even when later reads fill it. 100
            // sectors read at LBA 0 complete the record of LBA 0 and leave 25 in the one of LBA
            // 75; the next 50 sectors complete that one, wherever they are read.
            if (m_sectorsInRecord == 0) m_recordLba = int32_t(next);
            uint32_t take = std::min(left, kSectorsPerRecord - m_sectorsInRecord);
            m_sectorsInRecord += take;
            next += take;
            left -= take;
            if (m_sectorsInRecord == kSectorsPerRecord) {
                due.push_back({m_recordLba, m_sequence++});
                m_sectorsInRecord = 0;
            }
        }
    }
    if (due.empty()) return;
    // This takes m_portLock, so m_mutex must be released by now. The sequence numbers are already
    // used up, so records withheld on a mismatched line leave a gap.
    if (!LineSettingsAccepted()) return;
    for (const Due& d : due) {
        ErrorCounts e = m_medium.ErrorsAt(d.lba);
        std::vector<uint8_t> record(kRecordLength, 0);
        PutBigEndian16(record, 0, d.sequence);
        const uint16_t counts[] = {e.e11, e.e21, e.e31, e.e12, e.e22, e.e32};
        // The six counts fill bytes 2 to 13, the last one starting at 2 + 2 * 5 = 12.
        for (size_t i = 0; i < 6; ++i)
            PutBigEndian16(record, 2 + 2 * i, counts[i]);
        Queue(std::move(record), stream);
    }
    Wake();
}

void AnalyzerSerialLink::Queue(std::vector<uint8_t> record, uint64_t stream) {
    std::lock_guard lock(m_mutex);
    if (stream != m_stream || m_silent || m_recordsSilent || m_outgoing.size() >= kMaxQueuedRecords)
        return;
    // Records dropped above do not use up the garble count. A bad record keeps its sequence number
    // in bytes 0 and 1.
    if (m_garbleCount > 0) {
        --m_garbleCount;
        if (m_garbleKind == RecordGarble::ShortRecord)
            record.resize(kRecordLength - 1);
        else
            std::fill(record.begin() + 2, record.end(), uint8_t(0xFF));
    }
    m_outgoing.push_back(std::move(record));
    ++m_recordsQueued;
}

void AnalyzerSerialLink::HandleByte(uint8_t byte) {
    uint64_t now = Now();
    // The tray is toggled before m_mutex is taken, so a call back into the link from there cannot
    // block on it. The byte does not count as a poll.
    if (byte == kTray) {
        m_medium.ToggleTray();
        return;
    }
    std::lock_guard lock(m_mutex);
    if (byte == kStartStream) {
        // A stream that has timed out starts anew here, numbered from 0. A late plain poll instead
        // revives it, if no read has marked it off yet.
        if (!StreamingLocked(now)) {
            m_streamOn = true;
            ++m_stream;
            m_sectorsInRecord = 0;
            m_sequence = 0;
        }
        m_lastPollMs = now;
        m_lastPollRealMs = RealMs();
    } else if (byte == kPoll) {
        m_lastPollMs = now;
        m_lastPollRealMs = RealMs();
    }
}

void AnalyzerSerialLink::Run() {
    while (!m_stopping) {
        bool wantWrite;
        {
            std::lock_guard lock(m_mutex);
            wantWrite = !m_outgoing.empty();
        }
        // POLLOUT is asked for only with records waiting; otherwise a writable terminal would make
        // poll return at once, over and over.
        pollfd fds[2] = {{m_pty.master, short(POLLIN | (wantWrite ? POLLOUT : 0)), 0},
                         {m_pty.wake, POLLIN, 0}};
        // The time-out only bounds how long a full terminal is left before retrying.
        if (poll(fds, 2, 100) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // The eventfd is read to reset its count, or poll would keep reporting it.
        if (fds[1].revents & POLLIN) {
            uint64_t value;
            [[maybe_unused]] ssize_t n = read(m_pty.wake, &value, sizeof value);
        }
        if (m_stopping) break;
        if (fds[0].revents & POLLIN) {
            uint8_t bytes[256];
            ssize_t n = read(m_pty.master, bytes, sizeof bytes);
            bool silent;
            {
                std::lock_guard lock(m_mutex);
                silent = m_silent;
            }
            // LineSettingsAccepted must not be used here: it waits for m_portLock, which
            // StopLocked holds while it joins this thread. Bytes ignored here still count as
            // received.
            if (n > 0 && !silent && LineAccepted())
                for (ssize_t i = 0; i < n; ++i)
                    HandleByte(bytes[i]);
            if (n > 0) m_bytesReceived += uint64_t(n);
        }
        std::lock_guard lock(m_mutex);
        while (!m_outgoing.empty()) {
            const std::vector<uint8_t>& front = m_outgoing.front();
            ssize_t n = write(m_pty.master, front.data() + m_outgoingOffset,
                              front.size() - m_outgoingOffset);
            if (n <= 0) break;
            m_outgoingOffset += size_t(n);
            // The terminal took part of the record. If 5 of 14 bytes went out, the next round
            // sends the remaining 9 from offset 5.
            if (m_outgoingOffset < front.size()) break;
            m_outgoing.pop_front();
            m_outgoingOffset = 0;
        }
    }
}

} // namespace rvk::emulator
