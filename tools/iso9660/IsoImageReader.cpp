/*
 * Serves a disc image sector by sector from memory. Read checks the range, then builds a raw CD
 * sector in one shared buffer or, for a DVD, points straight into the image. Input takes the
 * volume descriptors from the image directly, so those accesses are neither counted nor logged.
 * FormatIsoReport turns a finished check result into text.
 */
#include "IsoImageReader.h"

#include "DiscCodes.h"
#include "FileSystem.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace rvk::tools {

bool IsoImageReader::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    m_image.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

std::span<const uint8_t> IsoImageReader::Read(uint32_t sector) {
    ++m_reads;
    if (m_keep) m_log.push_back(sector);
    // Widened to 64 bits, as sector 0xFFFFFFFF plus one would wrap to 0 and pass. An image of
    // 40960 bytes ends at sector 19: 20 * 2048 just fits, while sector 20 needs 43008 and fails.
    if ((uint64_t(sector) + 1) * kIsoUserBytes > m_image.size()) return {};
    const uint8_t* user = m_image.data() + size_t(sector) * kIsoUserBytes;
    if (m_mode == IsoImageMode::Dvd) return {user, kIsoUserBytes};
    const size_t header = m_mode == IsoImageMode::Mode2 ? 24 : 16;
    // Sync, the sector's address (no use here) and the mode byte; a Mode 2 subheader of form 1.
    std::fill(m_raw.begin(), m_raw.begin() + 16, 0);
    std::fill(m_raw.begin() + 1, m_raw.begin() + 11, 0xFF);
    m_raw[15] = m_mode == IsoImageMode::Mode2 ? 2 : 1;
    if (header == 24) std::fill(m_raw.begin() + 16, m_raw.begin() + 24, 0);
    std::copy_n(user, kIsoUserBytes, m_raw.begin() + std::ptrdiff_t(header));
    // The next Read overwrites this buffer, so a caller that needs two sectors at once must copy
    // the first.
    return m_raw;
}

IsoCheckInput IsoImageReader::Input(bool level1) {
    for (auto& d : m_descriptors)
        d.fill(0);
    for (uint32_t sector = 16; sector < 20; ++sector) {
        if ((uint64_t(sector) + 1) * kIsoUserBytes > m_image.size()) break;
        const uint8_t* d = m_image.data() + size_t(sector) * kIsoUserBytes;
        // The type is also the index, so entry 0 stays unused. With type 2 in both sectors 17 and
        // 18, the one in 18 remains.
        if (d[0] >= 1 && d[0] <= 2) std::copy_n(d, kIsoDescriptorSize, m_descriptors[d[0]].begin());
        if (d[0] == 255) break;
    }
    IsoCheckInput input;
    // The spans view the reader's own arrays: they end with the reader, and another Input call
    // rewrites what they show.
    input.Primary = m_descriptors[1];
    input.Supplementary = m_descriptors[2];
    input.Joliet = (rvk::disc::VolumeFileSystem(m_descriptors[1], m_descriptors[2], 0) &
                    kFileSystemJoliet) != 0;
    input.Level1 = level1;
    input.Dvd = m_mode == IsoImageMode::Dvd;
    return input;
}

std::string FormatIsoReport(const IsoCheckResult& result) {
    std::string out;
    char line[64];
    for (const std::string& text : result.Lines)
        out += text + "\n";
    for (const IsoRecord& r : result.Records) {
        std::snprintf(line, sizeof line, "%u %u %X\n", unsigned(r.Kind), unsigned(r.Sector),
                      unsigned(r.BytePosition));
        out += line;
    }
    std::snprintf(line, sizeof line, "%u %u %zu\n", unsigned(result.Level1),
                  unsigned(result.Compliant), result.Records.size());
    return out + line;
}

} // namespace rvk::tools
