#pragma once
// Faults injected into one drive, each kind for its next N commands (optionally only for one
// opcode). Result faults replace the device's answer; the first that applies wins, in the
// order of FaultKind. Timing faults change only when and how the answer arrives.
#include "SenseData.h"

#include <array>
#include <cstdint>
#include <string>

namespace rvk::emulator {

enum class FaultKind : uint8_t {
    RequestStatus, // SRB_Status as given
    HostStatus,    // SRB_HaStat as given, request status SS_ERR
    TargetStatus,  // SRB_TargStat as given, request status SS_ERR
    UnitAttention, // CHECK CONDITION, key 6
    Sense,         // CHECK CONDITION with the given sense
    Delay,         // the answer comes after delayMs of program time
    Hang,          // no answer until the request is aborted
    NoEvent,       // the answer comes but the completion event is not signalled
    Count
};

const char* FaultKindName(FaultKind kind);
bool FaultKindFromName(const std::string& name, FaultKind& kind);

struct Fault {
    uint32_t remaining = 0; // commands left; 0: not armed
    int opcode = -1;        // -1: any
    uint8_t value = 0;      // status byte of the three status kinds
    SenseData sense;        // Sense and UnitAttention
    uint32_t delayMs = 0;
};

// What the faults make of one command.
struct FaultEffect {
    const Fault* result = nullptr; // the result fault that applies, if any
    FaultKind resultKind = FaultKind::Count;
    uint32_t delayMs = 0;
    bool hang = false;
    bool noEvent = false;
};

class DriveFaults {
public:
    void Arm(FaultKind kind, const Fault& fault);
    void Clear();
    // Picks the faults that apply to a command with this opcode and counts them down. The
    // result fault stays valid until the next call.
    FaultEffect Apply(uint8_t opcode);
    // "kind count=N opcode=0xNN" per armed fault.
    std::string Describe() const;

private:
    bool Take(FaultKind kind, uint8_t opcode);

    std::array<Fault, size_t(FaultKind::Count)> m_faults{};
    Fault m_applied; // copy of the result fault in use, so a count-down to 0 does not lose it
};

} // namespace rvk::emulator
