#pragma once
// Finds discs by the name of a shipped disc (emulator/discs/NAME.disc or NAME.cue) or by the
// path of a description or CUE file.
#include "CdDisc.h"

#include <memory>
#include <string>

namespace rvk::emulator {

class DiscLibrary {
public:
    // $RVK_EMULATOR_DISCS, else the discs folder of the source tree.
    static std::string Directory();
    // A word with a '/' or ending in .disc or .cue is a path; any other is a shipped name
    // (letters, digits, '-', '_' and '.').
    static std::shared_ptr<const CdDisc> Find(const std::string& nameOrPath, std::string& error);
};

} // namespace rvk::emulator
