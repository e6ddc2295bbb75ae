#include "CommandLog.h"

#include "TextCodec.h"

namespace rvk::emulator {

void CommandLog::Add(const ScsiCommand& command) {
    if (m_entries.size() >= kMaxEntries) m_entries.pop_front();
    m_entries.push_back({command.cdb, command.direction, command.transferLength});
}

std::string CommandLog::Describe() const {
    std::string out;
    for (const Entry& e : m_entries) {
        const char* dir = e.direction == DataDirection::In    ? "in"
                          : e.direction == DataDirection::Out ? "out"
                                                              : "none";
        out += "cdb=" + ToHex(e.cdb) + " dir=" + dir + " len=" + std::to_string(e.length) + "\n";
    }
    return out;
}

} // namespace rvk::emulator
