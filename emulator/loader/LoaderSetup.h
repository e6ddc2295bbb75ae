#pragma once
// The autoloader of a bench ("loader" line; at most one).
#include "LoaderDisc.h"

#include <cstdint>
#include <string>
#include <vector>

namespace rvk::emulator {

struct LoaderSetup {
    int model = 1;                 // 1, 2 or 3
    int port = 0;                  // published as COM<port>, 1 to 4
    std::vector<LoaderDisc> input; // the input bin's discs, top first (shipped names)
    unsigned outputCapacity = 100;
    unsigned rejectCapacity = 100;
    std::string serves;     // drive letters whose trays it reaches, in order; empty: all analyzers
    uint32_t moveMs = 3000; // program time one move takes
};

// The words after "loader"; false with a message on a bad word.
bool ParseLoaderWords(const std::vector<std::string>& words, LoaderSetup& loader,
                      std::string& error);

} // namespace rvk::emulator
