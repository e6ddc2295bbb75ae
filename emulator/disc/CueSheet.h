#pragma once
// CUE sheets with BIN files: one session; FILE (BINARY), TRACK (AUDIO, MODE1/2352,
// MODE2/2352, MODE1/2048), INDEX 00 and 01, PREGAP, FLAGS, ISRC, CATALOG, TITLE, PERFORMER,
// SONGWRITER (as CD-Text); REM and other lines are ignored.
#include "CdDisc.h"

#include <memory>
#include <string>

namespace rvk::emulator {

class CueSheet {
public:
    static std::shared_ptr<const CdDisc> Parse(const std::string& text, const std::string& baseDir,
                                               std::string& error);
};

} // namespace rvk::emulator
