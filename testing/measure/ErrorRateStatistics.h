#pragma once
// The error-rate statistics a test keeps from second to second: peaks, running sums and
// averages, the 10-second peaks over windows of ten samples, and the totals. Plain functions
// over the document's own arrays, so the CD and the DVD document share them.
#include <cstddef>
#include <cstdint>

#include "SampleRecord.h"

namespace rvk::measure {

inline constexpr int kErrorChannels = 7;       // BLER, E11, E21, E31, E12, E22, E32
inline constexpr int kErrorRateItemCount = 24; // the items of the CD "Error Rates"
inline constexpr int kSamplesPerWindow = 10;   // the samples of one 10-second peak window
// Under QuickScan one measured second stands for five of disc: five points per sample.
inline constexpr size_t kQuickScanPointsPerSample = 5;

// Items of the CD "Error Rates" result object, in order (24 items).
enum ErrorRateItem : int {
    kAveBler = 0, // 0..6: Ave BLER..Ave E32
    kTotE22 = 7,
    kPkBler = 8, // 8..14: Pk BLER..Pk E32
    kTotE32 = 15,
    kTenBler = 16, // 16..22: 10 BLER..10 E32
    kGradeItem = 23,
};

// The running statistics the document keeps, by reference.
struct ErrorRateRunning {
    float* channelSums;    // at least 7
    float* windowSums;     // 7
    float* windowAverages; // 7
    uint32_t* windowCount;
};

// The divisor of the averages: MeasuredSectors / 75 (integer) under QuickScan, else
// SampleCount - AverageBase taken as unsigned; 0 when sampleCount is 0 (then the averages keep
// their values).
uint32_t AverageDivisor(bool quickScan, uint32_t measuredSectors, uint32_t sampleCount,
                        uint32_t averageBase);

// One second's batch of n samples in slot order: for each sample and channel c 0..6 the peak
// (results[kPkBler + c] when greater), the sums, the window sums; WindowCount += 1 per sample
// and at every multiple of 10 the window averages = window sums x 0.1, the window sums
// cleared and results[kTenBler + c] = the window average when that is greater (every window
// that ends in the batch, not only its last). Then for each c: when divisor is not 0,
// results[kAveBler + c] = channelSums[c] / divisor. Then
// results[kTotE22] = channelSums[5], results[kTotE32] = channelSums[6]. Grade item untouched.
void AddErrorRateBatch(const SampleRecord* batch, size_t n, ErrorRateRunning running,
                       uint32_t divisor, float* results);

// The points one channel's series takes from a batch: channel `channel` of the n samples in
// slot order, each value `copies` times in a row (kQuickScanPointsPerSample under QuickScan,
// else 1), into out, which holds n x copies floats. Returns n x copies. One append of these
// per series keeps the tick's cost near that of a copy, QuickScan or not.
size_t GatherChannel(const SampleRecord* batch, size_t n, int channel, size_t copies, float* out);

} // namespace rvk::measure
