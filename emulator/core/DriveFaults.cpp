#include "DriveFaults.h"

#include "TextCodec.h"

#include <cstring>

namespace rvk::emulator {

namespace {
const char* const kNames[] = {"status", "hastat", "targstat", "unit-attention",
                              "sense",  "delay",  "hang",     "no-event"};
}

const char* FaultKindName(FaultKind kind) {
    return kind < FaultKind::Count ? kNames[size_t(kind)] : "?";
}

bool FaultKindFromName(const std::string& name, FaultKind& kind) {
    for (size_t i = 0; i < size_t(FaultKind::Count); ++i) {
        if (name == kNames[i]) {
            kind = FaultKind(i);
            return true;
        }
    }
    return false;
}

void DriveFaults::Arm(FaultKind kind, const Fault& fault) {
    if (kind >= FaultKind::Count) return;
    m_faults[size_t(kind)] = fault;
}

void DriveFaults::Clear() {
    m_faults = {};
}

bool DriveFaults::Take(FaultKind kind, uint8_t opcode) {
    Fault& f = m_faults[size_t(kind)];
    if (f.remaining == 0 || (f.opcode >= 0 && f.opcode != opcode)) return false;
    --f.remaining;
    return true;
}

FaultEffect DriveFaults::Apply(uint8_t opcode) {
    FaultEffect effect;
    for (FaultKind kind : {FaultKind::RequestStatus, FaultKind::HostStatus, FaultKind::TargetStatus,
                           FaultKind::UnitAttention, FaultKind::Sense}) {
        if (Take(kind, opcode)) {
            m_applied = m_faults[size_t(kind)];
            effect.result = &m_applied;
            effect.resultKind = kind;
            break;
        }
    }
    if (Take(FaultKind::Delay, opcode)) effect.delayMs = m_faults[size_t(FaultKind::Delay)].delayMs;
    effect.hang = Take(FaultKind::Hang, opcode);
    effect.noEvent = Take(FaultKind::NoEvent, opcode);
    return effect;
}

std::string DriveFaults::Describe() const {
    std::string out;
    for (size_t i = 0; i < size_t(FaultKind::Count); ++i) {
        const Fault& f = m_faults[i];
        if (f.remaining == 0) continue;
        out += kNames[i];
        out += " count=" + std::to_string(f.remaining);
        if (f.opcode >= 0) out += " opcode=" + HexByte(unsigned(f.opcode));
        out += "\n";
    }
    return out;
}

} // namespace rvk::emulator
