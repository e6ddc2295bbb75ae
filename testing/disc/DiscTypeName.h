#pragma once
// The names of the disc types the document records: the CD types, and the DVD kinds by their
// drive profile.
#include <cstdint>
#include <optional>
#include <string>

namespace rvk::disc {

// A DVD kind's name by its profile; none for a profile without one.
std::optional<std::string> DvdProfileName(uint8_t profile);

// The name a printed page gives the type: the CD types (a CD-R or CD-RW with its capacity in
// minutes) and the named DVD kinds; empty for any other.
std::string PrintedDiscTypeName(uint8_t discType, int capacityMinutes);

} // namespace rvk::disc
