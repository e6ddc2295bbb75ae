#pragma once
// A DVD test file's value with something distinct in every section, for the round trips, the
// independent reader and the fuzzer's seeds.
#include "YrnFile.h"

#include <string>

namespace rvk::files::test {

inline YrnFile SampleYrnFile() {
    YrnFile f;
    f.AnalyzerId = "RVK2-0007 caf\xc3\xa9";
    for (size_t i = 0; i < kDiscInfoSize; ++i)
        f.DiscInfo[i] = uint8_t(i % 90);
    for (size_t i = 0; i < kPhysicalFormatSize; ++i)
        f.PhysicalFormat[i] = uint8_t(i * 3 % 251);
    for (size_t i = 0; i < kCopyProtectionSize; ++i)
        f.CopyProtection[i] = uint8_t(0xC0 + i);
    for (size_t i = 0; i < kManagementDataSize; ++i)
        f.ManagementData[i] = uint8_t(0xA0 + i);
    for (size_t i = 0; i < kTrackTableSize; ++i)
        f.TrackTable[i] = uint8_t(i * 7 % 99);
    for (size_t i = 0; i < kSessionTableSize; ++i)
        f.SessionTable[i] = uint8_t(i % 97);
    f.PrimaryDescriptor.fill(0x11);
    f.SupplementaryDescriptor.fill(0x22);
    for (size_t k = 0; k < kOutcomeWords; ++k)
        f.Outcomes[k] = uint32_t(0x01000000 * (k + 1) + k);
    f.IsoLevel1 = 1;
    f.IsoCompliant = 2;
    f.DiscId = "DVD " + std::string(300, 'D');
    for (size_t k = 0; k < kDvdErrorRateItems; ++k)
        f.ErrorRateResults[k] = float(k) + 0.5f;
    for (size_t c = 0; c < kErrorSeries; ++c)
        f.Points[c] = {float(c), float(c) + 0.25f, float(c) + 0.5f};
    for (size_t k = 0; k < kAnalogItems; ++k)
        f.AnalogResults[k] = float(k) * 2.0f;
    f.Points[kFe] = {110, 111, 112, 113};
    f.Points[kTe] = {120, 121, 122, 123};
    f.Points[kJitter] = {130, 131};
    for (size_t c = kRef; c <= kBeta; ++c)
        f.Points[c] = {float(c) * 10, float(c) * 10 + 1, float(c) * 10 + 2, float(c) * 10 + 3,
                       float(c) * 10 + 4};
    f.DiscSignature = "A1B2C3D4E5F60718293A4B5C6D7E8F9012345678";
    f.TestStartSector = 3840;
    f.RunKinds = 7;
    f.ModuleData = 1;
    f.SafeDiscFound = 0;
    auto& values = f.UserValues.emplace();
    for (size_t k = 0; k < kUserValues; ++k)
        values[k] = "value " + std::to_string(k);
    // Two entries with records: the layout the reader takes (counts and flags first, then the
    // records) differs here from one written entry by entry.
    f.RunTable = {{2, 1, {}}, {0, 0, {}}, {1, 5, {}}};
    for (auto& entry : f.RunTable)
        for (size_t i = 0; i < (entry.Flag ? entry.RecordCount * kRunRecordSize : 0); ++i)
            entry.Records.push_back(uint8_t(i % 253 + entry.Flag));
    f.ModuleVersion = 2.5f;
    return f;
}

} // namespace rvk::files::test
