#pragma once
// An image of 2048-byte sectors read as the analyzer drive reads a disc: each sector a raw CD
// sector with a Mode 1 or Mode 2 header in front, or the bare sector of a DVD. A sector past
// the image fails, as a drive's read past the disc does. The check's helper program, its tests,
// fuzz target and benchmark all read through it.
#include "IsoFormatCheck.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace rvk::tools {

enum class IsoImageMode { Mode1, Mode2, Dvd };

class IsoImageReader {
public:
    explicit IsoImageReader(IsoImageMode mode = IsoImageMode::Mode1) : m_mode(mode) {}

    bool Load(const std::string& path);
    void Assign(std::vector<uint8_t> image) { m_image = std::move(image); }
    const std::vector<uint8_t>& Image() const { return m_image; }
    uint32_t SectorCount() const { return uint32_t(m_image.size() / kIsoUserBytes); }

    // The sector as read; empty past the image.
    std::span<const uint8_t> Read(uint32_t sector);
    IsoSectorReader Reader() {
        return [this](uint32_t sector) { return Read(sector); };
    }
    // The check's input as disc identification gives it: the last descriptor of each type in
    // sectors 16 to 19, up to the set terminator, and the Joliet bit from them.
    IsoCheckInput Input(bool level1);

    uint64_t Reads() const { return m_reads; }
    // Every sector asked for, in order, when kept.
    void KeepReads(bool keep) { m_keep = keep; }
    const std::vector<uint32_t>& ReadLog() const { return m_log; }

private:
    IsoImageMode m_mode;
    std::vector<uint8_t> m_image;
    std::array<uint8_t, 2352> m_raw{};
    std::array<uint8_t, kIsoDescriptorSize> m_descriptors[3]{};
    uint64_t m_reads = 0;
    bool m_keep = false;
    std::vector<uint32_t> m_log;
};

// The check's lines, then "kind sector position" per record (the position in hexadecimal),
// then "IsoLevel1 IsoCompliant IsoErrorCount", a line each.
std::string FormatIsoReport(const IsoCheckResult& result);

} // namespace rvk::tools
