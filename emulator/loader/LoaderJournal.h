#pragma once
// What happened at the autoloader, in order, for tests that check how two programs shared it:
// each operation with its program time, the bytes it was made of, its answer and the trays
// after it; bytes that came while an operation was under way (another program writing into a
// cycle); bytes dropped unanswered; the served analyzers' tray toggles. Thread-safe; keeps the
// last kMaxEntries lines.
//
// Lines (times in ms of program time since the loader started; texts quoted, other bytes \xNN):
//   op start=T end=T bytes="I" answer="X"|none during="M"|none TRAYS
//   tray t=T D=open|closed
//   ignored t=T bytes="..." why=silent|line
// TRAYS as LoaderWorld::TraysText.
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace rvk::emulator {

class LoaderJournal {
public:
    static constexpr size_t kMaxEntries = 65536;

    struct Operation {
        uint64_t startMs = 0, endMs = 0; // program time (rvk::sync::NowMs)
        std::string bytes;
        std::optional<std::string> answer; // none: nothing was sent back
        std::string during;
        std::string trays;
    };

    LoaderJournal();

    void AddOperation(const Operation& op);
    void AddTray(uint64_t nowMs, char letter, bool open);
    void AddIgnored(uint64_t nowMs, const std::string& bytes, const char* why);

    // "more=N" first when older lines were dropped, then one line each.
    std::string Text() const;
    void Clear();

    // The bytes as a quoted word: printable ASCII as it is (\" and \\ escaped), others \xNN.
    static std::string Quote(const std::string& bytes);

private:
    void Add(std::string line);
    uint64_t Since(uint64_t nowMs) const { return nowMs > m_startMs ? nowMs - m_startMs : 0; }

    const uint64_t m_startMs;
    mutable std::mutex m_lock;
    std::deque<std::string> m_lines;
    uint64_t m_dropped = 0;
};

} // namespace rvk::emulator
