/*
 * Defines equality for the CD and DVD test values. Both operators compare the point series and the
 * module version first and then the other members, with the series, result floats and module
 * version going through SameBits and the rest through their own ==. The members are listed by
 * hand, so a field added to either struct is ignored until it is named here too.
 */
#include "TestFile.h"
#include "YrnFile.h"

#include <bit>
#include <span>

namespace rvk::files {

namespace {

// This differs from == on floats in two cases: a NaN equals a NaN of the same pattern, so a value
// holding one still equals its own copy, while 0.0 and -0.0 are different.
bool SameBits(std::span<const float> a, std::span<const float> b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::bit_cast<uint32_t>(a[i]) != std::bit_cast<uint32_t>(b[i])) return false;
    return true;
}

// Two absent values are equal; one absent and one present are not. The dereferences run only when
// both are present, and each float is then viewed as a span of one for the overload above.
bool SameBits(const std::optional<float>& a, const std::optional<float>& b) {
    return a.has_value() == b.has_value() && (!a || SameBits(std::span(&*a, 1), std::span(&*b, 1)));
}

// Fits any type whose Points holds kSeriesCount series; a difference in length alone makes a
// series unequal.
template <class File> bool SamePoints(const File& a, const File& b) {
    for (size_t s = 0; s < kSeriesCount; ++s)
        if (!SameBits(a.Points[s], b.Points[s])) return false;
    return true;
}

} // namespace

bool operator==(const TestFile& a, const TestFile& b) {
    if (!SamePoints(a, b) || !SameBits(a.ModuleVersion, b.ModuleVersion)) return false;
    return a.AnalyzerId == b.AnalyzerId && a.DiscInfo == b.DiscInfo &&
           a.TrackTable == b.TrackTable && a.SessionTable == b.SessionTable &&
           a.PrimaryDescriptor == b.PrimaryDescriptor &&
           a.SupplementaryDescriptor == b.SupplementaryDescriptor && a.Outcomes == b.Outcomes &&
           a.IsoLevel1 == b.IsoLevel1 && a.IsoCompliant == b.IsoCompliant && a.DiscId == b.DiscId &&
           SameBits(a.ErrorRateResults, b.ErrorRateResults) &&
           SameBits(a.AnalogResults, b.AnalogResults) && a.TestsRun == b.TestsRun &&
           a.ModuleData == b.ModuleData && a.DiscSignature == b.DiscSignature &&
           a.TestStartSector == b.TestStartSector && a.SafeDiscFound == b.SafeDiscFound &&
           a.UserValues == b.UserValues;
}

bool operator==(const YrnFile& a, const YrnFile& b) {
    if (!SamePoints(a, b) || !SameBits(a.ModuleVersion, b.ModuleVersion)) return false;
    return a.AnalyzerId == b.AnalyzerId && a.DiscInfo == b.DiscInfo &&
           a.PhysicalFormat == b.PhysicalFormat && a.CopyProtection == b.CopyProtection &&
           a.ManagementData == b.ManagementData && a.TrackTable == b.TrackTable &&
           a.SessionTable == b.SessionTable && a.PrimaryDescriptor == b.PrimaryDescriptor &&
           a.SupplementaryDescriptor == b.SupplementaryDescriptor && a.Outcomes == b.Outcomes &&
           a.IsoLevel1 == b.IsoLevel1 && a.IsoCompliant == b.IsoCompliant && a.DiscId == b.DiscId &&
           SameBits(a.ErrorRateResults, b.ErrorRateResults) &&
           SameBits(a.AnalogResults, b.AnalogResults) && a.DiscSignature == b.DiscSignature &&
           a.TestStartSector == b.TestStartSector && a.RunKinds == b.RunKinds &&
           a.ModuleData == b.ModuleData && a.SafeDiscFound == b.SafeDiscFound &&
           a.UserValues == b.UserValues && a.RunTable == b.RunTable;
}

} // namespace rvk::files
