#pragma once
// The analyzer drives of the emulator's process: each gets its measurement side, with its
// serial link published as COM<N> in the folder, N the lowest port no other kind has taken
// (COM1, COM2, ... in bench order).
#include "Bench.h"

#include <string>

namespace rvk::emulator {

void AddAnalyzerLinks(Bench& bench, const std::string& serialFolder);

} // namespace rvk::emulator
