/*
 * Turns a CD test value into file bytes in two steps. AsStored makes a copy whose sizes, texts and
 * optional fields already have the form the layout holds, and WriteTestFile appends that copy
 * section by section. The order of the appends is the format, and both counts come from the
 * trimmed copy, so a count and the series after it agree. AppendText gives a text its length
 * prefix.
 */
#include "TestFileWriter.h"

#include "FileBytes.h"
#include "Windows1252.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace rvk::files {

using namespace bytes;

namespace {

void Resize(std::vector<float>& points, size_t n) {
    points.resize(n, 0.0f);
}

} // namespace

void AppendText(std::vector<uint8_t>& out, const std::string& text) {
    const size_t length = text.size();
    // A first byte of 0xFF marks a longer prefix, so it cannot be a length itself: 254 takes one
    // byte, 255 takes 0xFF and a 16-bit 255, and 65,534 takes 0xFF, 0xFFFF and a 32-bit length.
    if (length < 0xFF) {
        AppendU8(out, uint8_t(length));
    } else if (length < 0xFFFE) {
        AppendU8(out, 0xFF);
        AppendU16(out, uint16_t(length));
    } else {
        AppendU8(out, 0xFF);
        AppendU16(out, 0xFFFF);
        AppendU32(out, uint32_t(length));
    }
    out.insert(out.end(), text.begin(), text.end());
}

TestFile AsStored(const TestFile& file) {
    TestFile s = file;
    s.AnalyzerId = StoredAnalyzerId(file.AnalyzerId);
    s.TrackTable.resize(kTrackTableSize);
    s.DiscId = Stored(file.DiscId);
    s.DiscSignature = Stored(file.DiscSignature);
    s.UserValues = StoredUserValues(file.UserValues);
    s.ModuleVersion = file.ModuleVersion.value_or(0.0f);
    const size_t n = std::min<size_t>(file.Points[kBler].size(), kMaxPoints);
    const size_t m = std::min<size_t>(file.Points[kRef].size(), kMaxPoints);
    for (size_t c = 0; c < kSeriesCount; ++c)
        Resize(s.Points[c], c < kErrorSeries ? n : c <= kBeta ? m : 0);
    return s;
}

std::optional<std::vector<uint8_t>> WriteTestFile(const TestFile& file) {
    try {
        const TestFile s = AsStored(file);
        std::vector<uint8_t> out;
        const size_t n = s.Points[kBler].size(), m = s.Points[kRef].size();
        // An estimate that spares reallocation; longer texts simply make the vector grow.
        out.reserve(kHeaderSize + kDiscInfoSize + kTrackTableSize + kSessionTableSize +
                    2 * kDescriptorSize + 4 * (7 * n + 4 * m) + 4096);
        AppendHeader(out, s.AnalyzerId);
        AppendBytes(out, s.DiscInfo);
        AppendTablesToResults(out, s);
        AppendU32(out, uint32_t(n));
        for (size_t c = 0; c < kErrorSeries; ++c)
            AppendFloats(out, s.Points[c]);
        AppendFloats(out, s.AnalogResults);
        AppendU32(out, uint32_t(m));
        for (size_t c = kRef; c <= kBeta; ++c)
            AppendFloats(out, s.Points[c]);
        AppendU32(out, s.TestsRun);
        AppendU32(out, s.ModuleData);
        AppendEncodedText(out, s.DiscSignature);
        AppendU32(out, s.TestStartSector);
        AppendU32(out, s.SafeDiscFound);
        for (const std::string& v : *s.UserValues)
            AppendEncodedText(out, v);
        // Holds a value even when the caller gave no version, since AsStored put 0.0 there.
        AppendU32(out, std::bit_cast<uint32_t>(*s.ModuleVersion));
        return out;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

} // namespace rvk::files
