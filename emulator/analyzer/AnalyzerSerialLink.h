#pragma once
// The analyzer's serial link: a pseudo-terminal published as the symbolic link
// <folder>/COM<n>. It answers the program's one-byte commands and streams one 14-byte
// error-count record for every 75 sectors the drive reads while the stream is on.
//
// Rules:
// - 0x10 starts the stream (a start while it runs changes nothing but counts as a poll);
//   0x00 is the poll. The stream stops once more than kPollTimeoutMs of program time have
//   passed since the last start or poll; the check is made when a record is due. On the
//   program's own clock a poll within kPollTimeoutMs of real time also counts: a raised time
//   scale must not hold the program's timers to a fraction of a second.
// - 0x20 toggles the tray. Other bytes are ignored.
// - The line must be as the program sets it: 38400 baud, 8 data bits, mark parity (CMSPAR and
//   PARODD; a pseudo-terminal does not keep PARENB). Otherwise bytes received are ignored and
//   no record is sent, as a real analyzer on a mismatched line would never be understood.
// - Record: bytes 0-1 the record's sequence number since the stream started (big-endian),
//   then E11, E21, E31, E12, E22, E32 big-endian from ErrorsAt at the record's first sector.
// - Records the program does not read pile up in the terminal; past kMaxQueuedRecords
//   waiting to be written, new ones are dropped.
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "PublishedPty.h"
#include <thread>
#include <vector>

#include "AnalyzerHooks.h"
#include "AnalyzerLinkSettings.h"

namespace rvk::emulator {

enum class RecordGarble : uint8_t {
    ShortRecord, // 13 bytes in place of 14
    BadBytes,    // every count byte 0xFF
};

class AnalyzerSerialLink {
public:
    static constexpr size_t kRecordLength = 14;
    static constexpr uint32_t kSectorsPerRecord = 75;
    static constexpr uint64_t kPollTimeoutMs = 1000;
    static constexpr size_t kMaxQueuedRecords = 256;
    static constexpr uint8_t kPoll = 0x00;
    static constexpr uint8_t kStartStream = 0x10;
    static constexpr uint8_t kTray = 0x20;

    AnalyzerSerialLink(MediumView& medium, AnalyzerLinkSettings settings, ProgramClock clock = {});
    ~AnalyzerSerialLink();
    AnalyzerSerialLink(const AnalyzerSerialLink&) = delete;
    AnalyzerSerialLink& operator=(const AnalyzerSerialLink&) = delete;

    // Opens the pseudo-terminal, publishes the link and starts answering. False with the
    // reason in *error (may be null).
    bool Start(std::string* error = nullptr);
    // Stops answering, removes the link and closes the terminal. Start may follow again.
    void Stop();
    // Republishes the link as COM<portNumber> on a new terminal: the old one hangs up, so a
    // program that holds it open sees its port go. Faults and counts stay.
    bool MoveTo(int portNumber, std::string* error = nullptr);
    int PortNumber() const;

    std::string LinkPath() const;
    std::string TerminalPath() const;

    void OnSectorsRead(int32_t lba, uint32_t count);

    // Faults: a silent link reads and drops every byte and sends nothing; garbling spoils the
    // next count records sent.
    void SetSilent(bool silent);
    void GarbleNextRecords(uint32_t count, RecordGarble kind);
    // The records alone stop (the link still takes its bytes, the tray byte too): at once
    // (records waiting to be written are dropped) or no more; or from the first read that
    // reaches sector lba on, until set again.
    void SetRecordsSilent(bool silent);
    void SetRecordsSilentFrom(int32_t lba);
    // "silent=no|yes|from-lba=N garble=N[ short|bad] streaming=yes|no records=N" (records: how
    // many were queued to be sent since the link was made).
    std::string DescribeRecordFaults() const;

    // The stream is on (by the poll rule, at this moment).
    bool Streaming() const;
    // The line is set as the analyzer expects.
    bool LineSettingsAccepted() const;
    // Bytes taken from the program so far, understood or not.
    uint64_t BytesReceived() const { return m_bytesReceived; }

private:
    uint64_t Now() const;
    static uint64_t RealMs();
    bool StreamingLocked(uint64_t now) const;
    void Run();
    void HandleByte(uint8_t byte);
    // The record goes out unless its stream has ended since it was made (a move of the link
    // or a new stream): a terminal never gets another stream's records.
    void Queue(std::vector<uint8_t> bytes, uint64_t stream);
    void Wake();
    void CloseAll();
    // With m_portLock held.
    bool StartLocked(std::string* error);
    void StopLocked();
    void WakeLocked();
    bool LineAccepted() const;

    MediumView& m_medium;
    AnalyzerLinkSettings m_settings;
    ProgramClock m_clock;

    // The terminal and its number against a move; the serving thread uses them unlocked, as a
    // move stops it first.
    mutable std::mutex m_portLock;
    PublishedPty m_pty;
    std::thread m_thread;
    std::atomic<bool> m_stopping{false};
    std::atomic<uint64_t> m_bytesReceived{0};

    mutable std::mutex m_mutex;
    bool m_streamOn = false;
    uint64_t m_lastPollMs = 0;
    uint64_t m_lastPollRealMs = 0;
    uint32_t m_sectorsInRecord = 0;
    int32_t m_recordLba = 0;
    uint16_t m_sequence = 0;
    uint64_t m_stream = 0;
    bool m_silent = false;
    bool m_recordsSilent = false;
    std::optional<int32_t> m_recordsSilentFrom;
    uint64_t m_recordsQueued = 0;
    uint32_t m_garbleCount = 0;
    RecordGarble m_garbleKind = RecordGarble::ShortRecord;
    std::deque<std::vector<uint8_t>> m_outgoing;
    size_t m_outgoingOffset = 0; // bytes of the front record already written
};

} // namespace rvk::emulator
