/*
 * Plays the module's side of the conversation: bytes written are one-letter requests, and replies
 * wait in m_receive with the time each byte becomes readable. Samples gather in m_latched until a
 * 'G' turns them into bytes. The caller passes in the time, so nothing here reads a clock or
 * sleeps. m_lock guards all the state; Queue and SendLatched expect Write to hold it already and
 * must not lock it again.
 */
#include "UsbModule.h"

#include <algorithm>

namespace rvk::emulator {

ModuleSetup UsbModule::Setup() const {
    std::lock_guard guard(m_lock);
    return m_setup;
}

// Only the named keys are copied: faults starts from defaults, so copying it whole would reset
// faults set earlier.
void UsbModule::SetFaults(const ModuleSetup& faults, const std::set<std::string>& given) {
    std::lock_guard guard(m_lock);
    if (given.count("fail-open")) m_setup.failOpen = faults.failOpen;
    if (given.count("late-ms")) m_setup.lateMs = faults.lateMs;
    if (given.count("silent")) m_setup.silent = faults.silent;
    if (given.count("partial")) m_setup.partial = faults.partial;
    if (given.count("burst")) m_setup.burst = faults.burst;
}

bool UsbModule::IsOpen() const {
    std::lock_guard guard(m_lock);
    return m_open;
}

bool UsbModule::Open(std::string& why) {
    std::lock_guard guard(m_lock);
    if (m_setup.failOpen) {
        why = "module fails to open";
        return false;
    }
    if (m_open) {
        why = "module already open";
        return false;
    }
    m_open = true;
    m_receive.clear(); // nothing survives from an earlier handle
    m_latched.clear();
    return true;
}

// Latched samples are left here; the next Open drops them.
void UsbModule::Close() {
    std::lock_guard guard(m_lock);
    m_open = false;
    m_receive.clear();
}

void UsbModule::Queue(const std::string& reply, uint64_t now) {
    // A late time replaces the usual delay and is not added to it: at now = 1000, lateMs 500 gives
    // 1500 and lateMs 0 gives 1010.
    uint64_t due = now + (m_setup.lateMs ? m_setup.lateMs : kReplyMs);
    for (char c : reply)
        m_receive.push_back({due, uint8_t(c)});
}

void UsbModule::Write(const uint8_t* data, size_t size, uint64_t now, const Sampler& sampler) {
    // The drive is looked at before the module's lock is taken, once: the requests of one
    // write arrive together.
    ModuleSample sample;
    if (sampler && std::find(data, data + size, uint8_t('S')) != data + size) sample = sampler();
    const RecordWords words = WordsOf(sample);
    std::lock_guard guard(m_lock);
    // A silent module ignores 'I' and 'S' as well, so its latched samples stay as they were.
    if (m_setup.silent) return;
    for (size_t i = 0; i < size; ++i) {
        switch (data[i]) {
        case 'V':
            Queue(m_setup.version, now);
            break;
        case 'I':
            m_latched.clear();
            break;
        case 'S':
            if (m_latched.size() < kMaxLatched) m_latched.push_back(words);
            break;
        case 'G':
            SendLatched(now);
            break;
        default:
            break; // not a request the module knows
        }
    }
}

void UsbModule::SendLatched(uint64_t now) {
    // With nothing latched no reply is made, and the burst and partial faults stay armed for a
    // later 'G'.
    if (m_latched.empty()) return;
    // Three latched samples and a burst of 2 give five records; the copies may exceed kMaxLatched.
    m_latched.insert(m_latched.end(), m_setup.burst, m_latched.back());
    m_setup.burst = 0;
    const size_t count = WordsPerRecord(m_setup.version);
    std::string reply;
    for (const RecordWords& record : m_latched)
        for (size_t i = 0; i < count; ++i) {
            // Low byte first: 0x0123 goes out as 0x23, 0x01.
            reply += char(record[i] & 0xFF);
            reply += char(record[i] >> 8);
        }
    m_latched.clear();
    // Two 7-word records make 28 bytes; partial=20 leaves the first whole and 6 bytes of the
    // second. The min keeps resize from padding a short reply with zeros.
    if (m_setup.partial) reply.resize(std::min<size_t>(reply.size(), *m_setup.partial));
    m_setup.partial.reset();
    Queue(reply, now);
}

size_t UsbModule::Available(uint64_t now) const {
    std::lock_guard guard(m_lock);
    size_t n = 0;
    // Counting stops at the first byte not yet due, so a late reply holds back those queued behind
    // it even when their own time has come.
    while (n < m_receive.size() && m_receive[n].due <= now)
        ++n;
    return n;
}

std::vector<uint8_t> UsbModule::Take(size_t most, uint64_t now) {
    std::lock_guard guard(m_lock);
    std::vector<uint8_t> out;
    while (out.size() < most && !m_receive.empty() && m_receive.front().due <= now) {
        out.push_back(m_receive.front().byte);
        m_receive.pop_front();
    }
    return out;
}

std::optional<uint64_t> UsbModule::NextDue(uint64_t now) const {
    std::lock_guard guard(m_lock);
    // The first byte not yet due is where Available stops counting, so before this time its count
    // cannot grow by waiting.
    for (const Pending& p : m_receive)
        if (p.due > now) return p.due;
    return std::nullopt;
}

void UsbModule::FlushReceive() {
    std::lock_guard guard(m_lock);
    m_receive.clear();
}

} // namespace rvk::emulator
