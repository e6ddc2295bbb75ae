/*
 * Writes a DVD test value in the order in which the reader takes it apart. AsStored first settles
 * the length of each series, table and record block in a copy, and WriteYrnFile then appends from
 * that copy alone, so the counts it writes match the data behind them. BETA is the exception: it
 * belongs to two groups that may differ in length, so it is fitted again as each group is written.
 */
#include "YrnFileWriter.h"

#include <algorithm>
#include <bit>
#include <initializer_list>
#include <new>

#include "FileBytes.h"
#include "TestFileWriter.h"
#include "Windows1252.h"

namespace rvk::files {

using namespace bytes;

namespace {

size_t Capped(const std::vector<float>& points) {
    return std::min<size_t>(points.size(), kMaxPoints);
}

} // namespace

YrnFile AsStored(const YrnFile& file) {
    YrnFile s = file;
    s.AnalyzerId = StoredAnalyzerId(file.AnalyzerId);
    s.PhysicalFormat.resize(kPhysicalFormatSize);
    s.TrackTable.resize(kTrackTableSize);
    s.DiscId = Stored(file.DiscId);
    s.DiscSignature = Stored(file.DiscSignature);
    s.UserValues = StoredUserValues(file.UserValues);
    s.ModuleVersion = file.ModuleVersion.value_or(0.0f);
    // The four counts are taken from the caller's value, before the resizing below changes the
    // copy.
    const size_t n = Capped(file.Points[kUncr]), f = Capped(file.Points[kFe]),
                 j = Capped(file.Points[kJitter]), r = Capped(file.Points[kRef]);
    for (size_t c = 0; c < kErrorSeries; ++c)
        s.Points[c].resize(n, 0.0f);
    for (const size_t c : {kFe, kTe})
        s.Points[c].resize(f, 0.0f);
    s.Points[kJitter].resize(j, 0.0f);
    for (const size_t c : {kRef, kI11, kI3})
        s.Points[c].resize(r, 0.0f);
    // Reading back keeps the REF group's BETA when that group has points, and the JITTER group's
    // otherwise. With 100 REF and 40 JITTER points BETA therefore has 100; with no REF points it
    // has 40.
    s.Points[kBeta].resize(r ? r : j, 0.0f);
    // The file holds the number of entries in 16 bits.
    if (s.RunTable.size() > 0xFFFF) s.RunTable.resize(0xFFFF);
    // The records must fill exactly the bytes their count announces, so 3 flagged records are cut
    // or padded with zeros to 840 bytes. An unflagged entry loses its records but keeps its count.
    for (YrnRunEntry& entry : s.RunTable)
        entry.Records.resize(entry.Flag ? size_t(entry.RecordCount) * kRunRecordSize : 0);
    return s;
}

std::optional<std::vector<uint8_t>> WriteYrnFile(const YrnFile& file) {
    try {
        const YrnFile s = AsStored(file);
        const auto& p = s.Points;
        // A series group: its count, then each series at the count, BETA padded to it.
        const auto group = [&](std::vector<uint8_t>& out, std::initializer_list<size_t> channels,
                               size_t count) {
            AppendU32(out, uint32_t(count));
            for (const size_t c : channels) {
                // A copy, because BETA may be longer or shorter than this group: 100 points are
                // cut to 40 for the JITTER group and written in full for the REF group.
                std::vector<float> points = p[c];
                points.resize(count, 0.0f);
                AppendFloats(out, points);
            }
        };
        std::vector<uint8_t> out;
        // Run records are not part of this estimate; the vector grows when they need more.
        out.reserve(kHeaderSize + kDiscInfoSize + kPhysicalFormatSize + kTrackTableSize +
                    kSessionTableSize + 2 * kDescriptorSize +
                    4 * (7 * p[kUncr].size() + 2 * p[kFe].size() + 2 * p[kJitter].size() +
                         4 * p[kRef].size()) +
                    4096);
        AppendHeader(out, s.AnalyzerId);
        AppendBytes(out, s.DiscInfo);
        out.insert(out.end(), s.PhysicalFormat.begin(), s.PhysicalFormat.end());
        AppendBytes(out, s.CopyProtection);
        AppendBytes(out, s.ManagementData);
        AppendTablesToResults(out, s);
        group(out, {0, 1, 2, 3, 4, 5, kUncr}, p[kUncr].size());
        AppendFloats(out, s.AnalogResults);
        group(out, {kFe, kTe}, p[kFe].size());
        group(out, {kBeta, kJitter}, p[kJitter].size());
        group(out, {kRef, kI11, kI3, kBeta}, p[kRef].size());
        AppendEncodedText(out, s.DiscSignature);
        for (const uint32_t w : {s.TestStartSector, s.RunKinds, s.ModuleData, s.SafeDiscFound})
            AppendU32(out, w);
        for (const std::string& v : *s.UserValues)
            AppendEncodedText(out, v);
        AppendU16(out, uint16_t(s.RunTable.size()));
        for (const YrnRunEntry& entry : s.RunTable) {
            AppendU32(out, entry.RecordCount);
            AppendU32(out, entry.Flag);
        }
        // The records follow the last entry's flag, in table order, since the reader takes all
        // counts and flags before any records.
        for (const YrnRunEntry& entry : s.RunTable)
            out.insert(out.end(), entry.Records.begin(), entry.Records.end());
        AppendU32(out, std::bit_cast<uint32_t>(*s.ModuleVersion));
        return out;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

} // namespace rvk::files
