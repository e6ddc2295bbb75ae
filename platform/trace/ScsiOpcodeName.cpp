/*
 * Turns an opcode byte into readable text for the trace by a table lookup, with a formatted
 * fallback that keeps the value in hex.
 */
#include "ScsiOpcodeName.h"

#include <cstdio>

namespace rvk::trace {

namespace {

struct OpcodeName {
    uint8_t opcode;
    const char* name;
};

// The search is linear, so the order of entries carries no meaning; if an opcode were listed
// twice, the first would win.
constexpr OpcodeName kNames[] = {
    {0x00, "TEST UNIT READY"},
    {0x03, "REQUEST SENSE"},
    {0x12, "INQUIRY"},
    {0x15, "MODE SELECT(6)"},
    {0x16, "RESERVE(6)"},
    {0x17, "RELEASE(6)"},
    {0x1A, "MODE SENSE(6)"},
    {0x1B, "START STOP UNIT"},
    {0x1E, "PREVENT ALLOW MEDIUM REMOVAL"},
    {0x23, "READ FORMAT CAPACITIES"},
    {0x25, "READ CAPACITY"},
    {0x28, "READ(10)"},
    {0x2A, "WRITE(10)"},
    {0x2B, "SEEK(10)"},
    {0x35, "SYNCHRONIZE CACHE"},
    {0x42, "READ SUB-CHANNEL"},
    {0x43, "READ TOC/PMA/ATIP"},
    {0x46, "GET CONFIGURATION"},
    {0x4A, "GET EVENT STATUS NOTIFICATION"},
    {0x51, "READ DISC INFORMATION"},
    {0x52, "READ TRACK INFORMATION"},
    {0x55, "MODE SELECT(10)"},
    {0x5A, "MODE SENSE(10)"},
    {0xA8, "READ(12)"},
    {0xAD, "READ DVD STRUCTURE"},
    {0xB9, "READ CD MSF"},
    {0xBB, "SET CD SPEED"},
    {0xBE, "READ CD"},
};

} // namespace

std::string ScsiOpcodeName(uint8_t opcode) {
    for (const OpcodeName& entry : kNames)
        if (entry.opcode == opcode) return entry.name;
    // The longest fallback, such as "VENDOR FF", takes 10 bytes with its terminator. BF is the
    // last value labelled OPCODE, C0 the first labelled VENDOR.
    char text[16];
    std::snprintf(text, sizeof text, "%s %02X", opcode >= 0xC0 ? "VENDOR" : "OPCODE", opcode);
    return text;
}

} // namespace rvk::trace
