/*
 * Keeps a bounded list of text lines about the loader's operations, tray changes and dropped
 * bytes. The three public Add methods format a line without the lock, and the private Add then
 * stores it under m_lock, so lines stand in the order they were stored, not by their times.
 */
#include "LoaderJournal.h"

#include "sync/Clock.h"

#include <cstdio>

namespace rvk::emulator {

LoaderJournal::LoaderJournal() : m_startMs(rvk::sync::NowMs()) {}

std::string LoaderJournal::Quote(const std::string& bytes) {
    std::string text = "\"";
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            text += '\\';
            text += c;
        } else if (byte >= 0x20 && byte < 0x7F) {
            text += c;
        } else {
            char hex[8];
            // The unsigned byte keeps values from 0x80 up at two digits. With the width fixed,
            // 0x03 followed by 'C' reads as \x03C without doubt.
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            text += hex;
        }
    }
    return text + "\"";
}

void LoaderJournal::AddOperation(const Operation& op) {
    Add("op start=" + std::to_string(Since(op.startMs)) +
        " end=" + std::to_string(Since(op.endMs)) + " bytes=" + Quote(op.bytes) +
        " answer=" + (op.answer ? Quote(*op.answer) : "none") +
        " during=" + (op.during.empty() ? "none" : Quote(op.during)) + " " + op.trays);
}

void LoaderJournal::AddTray(uint64_t nowMs, char letter, bool open) {
    Add("tray t=" + std::to_string(Since(nowMs)) + " " + letter + (open ? "=open" : "=closed"));
}

void LoaderJournal::AddIgnored(uint64_t nowMs, const std::string& bytes, const char* why) {
    Add("ignored t=" + std::to_string(Since(nowMs)) + " bytes=" + Quote(bytes) + " why=" + why);
}

void LoaderJournal::Add(std::string line) {
    std::lock_guard lock(m_lock);
    // At the limit the oldest line makes room: the 65537th line pushes out the first, and Text
    // then begins with more=1.
    if (m_lines.size() == kMaxEntries) {
        m_lines.pop_front();
        ++m_dropped;
    }
    m_lines.push_back(std::move(line));
}

std::string LoaderJournal::Text() const {
    std::lock_guard lock(m_lock);
    std::string text = m_dropped ? "more=" + std::to_string(m_dropped) + "\n" : "";
    for (const std::string& line : m_lines)
        text += line + "\n";
    return text;
}

// The start time stays, so later lines go on counting from the journal's construction.
void LoaderJournal::Clear() {
    std::lock_guard lock(m_lock);
    m_lines.clear();
    m_dropped = 0;
}

} // namespace rvk::emulator
