#pragma once
// The commands a drive model knows, each with the CDB length and the data direction it
// takes and whether it needs a medium. The bus checks every command against its drive's
// table: one that sends the wrong CDB length or moves data the wrong way is misuse by the
// program, logged even though the drive answers it as a drive would.
#include "ScsiCommand.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>

namespace rvk::emulator {

struct CommandRule {
    uint8_t opcode = 0;
    const char* name = "";
    uint8_t cdbLength = 6;
    // In: data comes in (an empty buffer gives none); Out: data goes out; None: no data.
    DataDirection direction = DataDirection::None;
    bool needsMedium = false;
};

class CommandTable {
public:
    CommandTable(std::initializer_list<CommandRule> rules);
    // The base's commands and more (a model derived from another).
    CommandTable(const CommandTable& base, std::initializer_list<CommandRule> more);

    const CommandRule* Find(uint8_t opcode) const;
    // Commands outside the table need a medium: a drive without one is not ready for them.
    bool NeedsMedium(uint8_t opcode) const;
    // Why the command does not fit its entry; empty when it does, or when the opcode is not in
    // the table (the drive refuses it as a drive would, which is no misuse).
    std::string Misuse(const ScsiCommand& command) const;

private:
    std::map<uint8_t, CommandRule> m_rules;
};

} // namespace rvk::emulator
