#pragma once
// The commands one drive received, in order, for tests to check what the program sent.
#include "ScsiCommand.h"

#include <deque>
#include <string>

namespace rvk::emulator {

class CommandLog {
public:
    // Oldest entries go first beyond this, so a long run cannot grow without bound.
    static constexpr size_t kMaxEntries = 65536;

    void Add(const ScsiCommand& command);
    void Clear() { m_entries.clear(); }
    size_t Size() const { return m_entries.size(); }
    // One line per command: "cdb=<hex> dir=in|out|none len=<buffer length>".
    std::string Describe() const;

private:
    struct Entry {
        std::vector<uint8_t> cdb;
        DataDirection direction;
        uint32_t length;
    };
    std::deque<Entry> m_entries;
};

} // namespace rvk::emulator
