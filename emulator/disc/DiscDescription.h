#pragma once
// The disc description file: a small text format for emulated discs (see emulator/README.md).
#include "CdDisc.h"

#include <memory>
#include <string>

namespace rvk::emulator {

class DiscDescription {
public:
    // baseDir resolves the image and audio files the text names. On an error the message
    // names the line ("line 3: ...") and null is returned.
    static std::shared_ptr<const CdDisc> Parse(const std::string& text, const std::string& baseDir,
                                               std::string& error);
    // A description file (.disc) or a CUE sheet (.cue), chosen by the name's ending.
    static std::shared_ptr<const CdDisc> Load(const std::string& path, std::string& error);
};

// "MM:SS:FF" (minutes may exceed 99) or a plain sector count.
bool ParseSectorTime(const std::string& text, int32_t& sectors);
bool ParseDecimal(const std::string& text, double& value);

} // namespace rvk::emulator
