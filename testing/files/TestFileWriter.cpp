#include "TestFileWriter.h"

#include "Windows1252.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace rvk::files {

namespace {

constexpr char kVersionText[] = "v2.4.3";

void AppendU8(std::vector<uint8_t>& out, uint8_t v) {
    out.push_back(v);
}
void AppendU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void AppendU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}
void AppendFloats(std::vector<uint8_t>& out, std::span<const float> values) {
    for (const float v : values)
        AppendU32(out, std::bit_cast<uint32_t>(v));
}
template <size_t N> void AppendBytes(std::vector<uint8_t>& out, const std::array<uint8_t, N>& b) {
    out.insert(out.end(), b.begin(), b.end());
}

std::string Stored(const std::string& text) {
    const std::string bytes = EncodeWindows1252(text);
    return DecodeWindows1252(
        std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

void Resize(std::vector<float>& points, size_t n) {
    points.resize(n, 0.0f);
}

} // namespace

void AppendText(std::vector<uint8_t>& out, const std::string& text) {
    const size_t length = text.size();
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
    std::string id = EncodeWindows1252(file.AnalyzerId);
    id = id.substr(0, std::min(strnlen(id.c_str(), id.size()), kMaxAnalyzerId));
    s.AnalyzerId =
        DecodeWindows1252(std::span(reinterpret_cast<const uint8_t*>(id.data()), id.size()));
    s.TrackTable.resize(kTrackTableSize);
    s.DiscId = Stored(file.DiscId);
    s.DiscSignature = Stored(file.DiscSignature);
    auto& values = s.UserValues.emplace();
    if (file.UserValues)
        for (size_t k = 0; k < kUserValues; ++k)
            values[k] = Stored((*file.UserValues)[k]);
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
        out.reserve(kHeaderSize + kDiscInfoSize + kTrackTableSize + kSessionTableSize +
                    2 * kDescriptorSize + 4 * (7 * n + 4 * m) + 4096);
        out.resize(kHeaderSize);
        out[0] = 4;
        std::memcpy(out.data() + 1, kVersionText, sizeof kVersionText);
        const std::string id = EncodeWindows1252(s.AnalyzerId);
        std::memcpy(out.data() + 10, id.data(), id.size());
        AppendBytes(out, s.DiscInfo);
        out.insert(out.end(), s.TrackTable.begin(), s.TrackTable.end());
        AppendBytes(out, s.SessionTable);
        AppendBytes(out, s.PrimaryDescriptor);
        AppendBytes(out, s.SupplementaryDescriptor);
        for (const uint32_t w : s.Outcomes)
            AppendU32(out, w);
        AppendU8(out, s.IsoLevel1);
        AppendU8(out, s.IsoCompliant);
        AppendText(out, EncodeWindows1252(s.DiscId));
        AppendFloats(out, s.ErrorRateResults);
        AppendU32(out, uint32_t(n));
        for (size_t c = 0; c < kErrorSeries; ++c)
            AppendFloats(out, s.Points[c]);
        AppendFloats(out, s.AnalogResults);
        AppendU32(out, uint32_t(m));
        for (size_t c = kRef; c <= kBeta; ++c)
            AppendFloats(out, s.Points[c]);
        AppendU32(out, s.TestsRun);
        AppendU32(out, s.ModuleData);
        AppendText(out, EncodeWindows1252(s.DiscSignature));
        AppendU32(out, s.TestStartSector);
        AppendU32(out, s.SafeDiscFound);
        for (const std::string& v : *s.UserValues)
            AppendText(out, EncodeWindows1252(v));
        AppendU32(out, std::bit_cast<uint32_t>(*s.ModuleVersion));
        return out;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

} // namespace rvk::files
