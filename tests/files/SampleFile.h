#pragma once
// A test file's value with something distinct in every section, for the round trips and the
// independent reader. Its texts are of the lengths at which the length prefix changes form.
#include "TestFile.h"

#include <string>

namespace rvk::files::test {

inline TestFile SampleFile() {
    TestFile f;
    f.AnalyzerId = "RVK-0042 caf\xc3\xa9 \xe2\x82\xac"; // "é" and "€" have single bytes
    for (size_t i = 0; i < kDiscInfoSize; ++i)
        f.DiscInfo[i] = uint8_t(i % 90);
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
    f.DiscId = std::string(254, 'D');
    for (size_t k = 0; k < kErrorRateItems; ++k)
        f.ErrorRateResults[k] = float(k) + 0.5f;
    for (size_t c = 0; c < kErrorSeries; ++c)
        f.Points[c] = {float(c), float(c) + 0.25f, float(c) + 0.5f};
    for (size_t k = 0; k < kAnalogItems; ++k)
        f.AnalogResults[k] = float(k) * 2.0f;
    for (size_t c = kRef; c <= kBeta; ++c)
        f.Points[c] = {float(c) * 10, float(c) * 10 + 1};
    f.TestsRun = 0x000F0003;
    f.ModuleData = 1;
    f.DiscSignature = std::string(255, 'S');
    f.TestStartSector = 4350;
    f.SafeDiscFound = 1;
    auto& values = f.UserValues.emplace();
    values[0] = std::string(65533, 'a');
    values[1] = std::string(65534, 'b');
    for (size_t k = 2; k < kUserValues; ++k)
        values[k] = "value " + std::to_string(k);
    f.ModuleVersion = 1.25f;
    return f;
}

} // namespace rvk::files::test
