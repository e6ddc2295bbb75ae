#pragma once
// The commands one drive received, in order, for tests to check what the program sent, and
// the ones that misused the drive's command table (kept apart, so that clearing the log for
// a check does not hide them).
#include "ScsiCommand.h"

#include <deque>
#include <string>

namespace rvk::emulator {

class CommandLog {
public:
    // Oldest entries go first beyond these, so a long run cannot grow without bound.
    static constexpr size_t kMaxEntries = 65536;
    static constexpr size_t kMaxMisuses = 1024;
    // Data out beyond this is not kept: a long log of large writes would hold them all.
    static constexpr size_t kMaxDataOut = 256;

    // misuse: why the command does not fit the drive's table; empty when it does.
    void Add(const ScsiCommand& command, const std::string& misuse = {});
    void Clear() { m_entries.clear(); }
    size_t Size() const { return m_entries.size(); }
    // One line per command: "cdb=<hex> dir=in|out|none len=<buffer length>", then
    // " out=<hex>" with the data a command sent (its first kMaxDataOut bytes), and " misuse=<why>"
    // (quoted) for a misuse.
    std::string Describe() const;

    // The misuses since the last ClearMisuses, as Describe's lines; their count.
    std::string DescribeMisuses() const;
    size_t MisuseCount() const { return m_misuseCount; }
    void ClearMisuses();

private:
    struct Entry {
        std::vector<uint8_t> cdb;
        DataDirection direction;
        uint32_t length;
        std::vector<uint8_t> dataOut;
        std::string misuse;
    };
    static std::string Line(const Entry& entry);

    std::deque<Entry> m_entries;
    std::deque<Entry> m_misuses;
    size_t m_misuseCount = 0;
};

} // namespace rvk::emulator
