#include "CommandLog.h"

#include "TextCodec.h"

#include <algorithm>

namespace rvk::emulator {

void CommandLog::Add(const ScsiCommand& command, const std::string& misuse) {
    const size_t kept = std::min(command.dataOut.size(), kMaxDataOut);
    Entry entry{command.cdb, command.direction, command.transferLength,
                std::vector<uint8_t>(command.dataOut.begin(), command.dataOut.begin() + kept),
                misuse};
    if (!misuse.empty()) {
        ++m_misuseCount;
        if (m_misuses.size() >= kMaxMisuses) m_misuses.pop_front();
        m_misuses.push_back(entry);
    }
    if (m_entries.size() >= kMaxEntries) m_entries.pop_front();
    m_entries.push_back(std::move(entry));
}

std::string CommandLog::Line(const Entry& e) {
    std::string line = "cdb=" + ToHex(e.cdb) + " dir=" + DirectionName(e.direction) +
                       " len=" + std::to_string(e.length);
    if (!e.dataOut.empty()) line += " out=" + ToHex(e.dataOut);
    if (!e.misuse.empty()) line += " misuse=" + QuoteWord(e.misuse);
    return line + "\n";
}

std::string CommandLog::Describe() const {
    std::string out;
    for (const Entry& e : m_entries)
        out += Line(e);
    return out;
}

std::string CommandLog::DescribeMisuses() const {
    std::string out;
    for (const Entry& e : m_misuses)
        out += Line(e);
    return out;
}

void CommandLog::ClearMisuses() {
    m_misuses.clear();
    m_misuseCount = 0;
}

} // namespace rvk::emulator
