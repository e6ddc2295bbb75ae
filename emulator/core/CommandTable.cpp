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

CommandTable::CommandTable(std::initializer_list<CommandRule> rules) {
    for (const CommandRule& rule : rules)
        m_rules[rule.opcode] = rule;
}

CommandTable::CommandTable(const CommandTable& base, std::initializer_list<CommandRule> more)
    : m_rules(base.m_rules) {
    for (const CommandRule& rule : more)
        m_rules[rule.opcode] = rule;
}

const CommandRule* CommandTable::Find(uint8_t opcode) const {
    auto it = m_rules.find(opcode);
    return it == m_rules.end() ? nullptr : &it->second;
}

bool CommandTable::NeedsMedium(uint8_t opcode) const {
    const CommandRule* rule = Find(opcode);
    return !rule || rule->needsMedium;
}

std::string CommandTable::Misuse(const ScsiCommand& command) const {
    const CommandRule* rule = command.cdb.empty() ? nullptr : Find(command.Opcode());
    if (!rule) return {};
    const std::string what = std::string(rule->name) + " (" + HexByte(rule->opcode) + ")";
    if (command.cdb.size() != rule->cdbLength)
        return what + " takes a " + std::to_string(rule->cdbLength) + "-byte CDB, not " +
               std::to_string(command.cdb.size());
    if (!DirectionFits(rule->direction, command.direction, command.transferLength))
        return what + " " + Expectation(rule->direction) +
               ", not dir=" + DirectionName(command.direction) +
               " len=" + std::to_string(command.transferLength);
    return {};
}

} // namespace rvk::emulator
