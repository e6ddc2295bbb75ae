#include "UsbModule.h"

namespace rvk::emulator {

ModuleSetup UsbModule::Setup() const {
    std::lock_guard guard(m_lock);
    return m_setup;
}

void UsbModule::SetFailOpen(bool failOpen) {
    std::lock_guard guard(m_lock);
    m_setup.failOpen = failOpen;
}

void UsbModule::SetLateMs(uint32_t lateMs) {
    std::lock_guard guard(m_lock);
    m_setup.lateMs = lateMs;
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
    return true;
}

void UsbModule::Close() {
    std::lock_guard guard(m_lock);
    m_open = false;
    m_receive.clear();
}

void UsbModule::Queue(const std::string& reply, uint64_t now) {
    uint64_t due = now + (m_setup.lateMs ? m_setup.lateMs : kReplyMs);
    for (char c : reply)
        m_receive.push_back({due, uint8_t(c)});
}

void UsbModule::Write(const uint8_t* data, size_t size, uint64_t now) {
    std::lock_guard guard(m_lock);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 'V') Queue(m_setup.version, now);
        // The other requests arrive with the analog measurement; until then they go unanswered.
    }
}

size_t UsbModule::Available(uint64_t now) const {
    std::lock_guard guard(m_lock);
    size_t n = 0;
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
    for (const Pending& p : m_receive)
        if (p.due > now) return p.due;
    return std::nullopt;
}

void UsbModule::FlushReceive() {
    std::lock_guard guard(m_lock);
    m_receive.clear();
}

} // namespace rvk::emulator
