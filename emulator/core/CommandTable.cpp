#include "CommandTable.h"

#include "TextCodec.h"

namespace rvk::emulator {

namespace {
const char* Expectation(DataDirection direction) {
    return direction == DataDirection::In    ? "reads data in"
           : direction == DataDirection::Out ? "sends data out"
                                             : "moves no data";
}

// A request without a direction reads, as the Linux manager passes it on; nothing moves
// without a buffer, so then only a direction against the command's own counts.
bool DirectionFits(DataDirection expected, DataDirection given, uint32_t length) {
    switch (given) {
    case DataDirection::None:
        return expected != DataDirection::Out || length == 0;
    case DataDirection::In:
        return expected == DataDirection::In || (expected == DataDirection::None && length == 0);
    case DataDirection::Out:
        return expected == DataDirection::Out || (expected == DataDirection::None && length == 0);
    }
    return false;
}
} // namespace

CommandTable::CommandTable(std::initializer_list<CommandSpec> specs) {
    for (const CommandSpec& spec : specs)
        m_specs[spec.opcode] = spec;
}

CommandTable::CommandTable(const CommandTable& base, std::initializer_list<CommandSpec> more)
    : m_specs(base.m_specs) {
    for (const CommandSpec& spec : more)
        m_specs[spec.opcode] = spec;
}

const CommandSpec* CommandTable::Find(uint8_t opcode) const {
    auto it = m_specs.find(opcode);
    return it == m_specs.end() ? nullptr : &it->second;
}

bool CommandTable::NeedsMedium(uint8_t opcode) const {
    const CommandSpec* spec = Find(opcode);
    return !spec || spec->needsMedium;
}

std::string CommandTable::Misuse(const ScsiCommand& command) const {
    const CommandSpec* spec = command.cdb.empty() ? nullptr : Find(command.Opcode());
    if (!spec) return {};
    const std::string what = std::string(spec->name) + " (" + HexByte(spec->opcode) + ")";
    if (command.cdb.size() != spec->cdbLength)
        return what + " takes a " + std::to_string(spec->cdbLength) + "-byte CDB, not " +
               std::to_string(command.cdb.size());
    if (!DirectionFits(spec->direction, command.direction, command.transferLength))
        return what + " " + Expectation(spec->direction) +
               ", not dir=" + DirectionName(command.direction) +
               " len=" + std::to_string(command.transferLength);
    return {};
}

} // namespace rvk::emulator
