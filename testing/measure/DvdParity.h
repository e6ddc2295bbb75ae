#pragma once
// The DVD error-rate test's per-second processing: the analyzer drive's parity counts over
// samples of 128 sectors, paired into graph points of 256 sectors, and the averages, peaks
// and totals of "Error Rates" in its DVD form. Plain functions over the document's own
// arrays, beside the CD statistics.
#include <array>
#include <cstddef>
#include <cstdint>

#include "SampleRecord.h"

namespace rvk::measure {

// MeasureKind values and RunKinds bits.
inline constexpr uint32_t kRunSum1 = 1, kRunSum8 = 2, kRunAnalog = 4, kRunBlank = 8;
inline constexpr uint32_t kRunErrorTests = kRunSum1 | kRunSum8;

inline constexpr uint32_t kDvdSampleSectors = 128;
inline constexpr uint32_t kDvdPointSectors = 256;
inline constexpr uint32_t kDvdMaxSectorsPerRead = 16;
// QuickScan reads 256 sectors and skips the next 3840: a point stands for 16.
inline constexpr uint32_t kDvdQuickScanSkip = 3840;
inline constexpr uint32_t kDvdQuickScanCopies = 15;
// The room of every DVD series and of the carried UNCR points (as many as a test file holds):
// a disc of more than 5940 x 256 sectors has its later points dropped, never its statistics.
inline constexpr uint32_t kDvdSeriesPoints = 5940;
// A sample the drive could not read: its two halves each count this many uncorrectable blocks.
inline constexpr float kDvdUnreadUncr = 8;
// The ring holds 256 samples; BatchCount is 8 bits, so the worker waits for the tick at 255.
inline constexpr uint8_t kDvdMaxBatch = 255;

inline constexpr int kDvdErrorChannels = 7; // PIB, PIE, PIF, POB, POE, POF, UNCR
inline constexpr int kDvdUncrChannel = 6;

// Items of the DVD "Error Rates" result object (21).
inline constexpr int kDvdErrorRateItemCount = 21;
enum DvdErrorRateItem : int {
    kDvdAve = 0, // 0..5: Ave PI Bytes .. Ave POF
    kDvdUncr = 6,
    kDvdPeak = 7, // 7..12: Pk PI Bytes .. Pk POF
    kDvdGrade = 13,
    kDvdTotal = 14, // 14..19: Tot PI Bytes .. Tot POF
};

// The error channels a kind measures, bit c for channel c: Sum8 PIE, POE, UNCR; Sum1 PIB, PIF,
// POB, POF, UNCR.
uint32_t DvdKindChannels(uint32_t kind);

// One 52-byte counter reply into the running values of the sample being read: Sum8 adds the
// PI and PO errors and UNCR; Sum1 keeps the largest PI bytes, PO bytes, PI and PO failures
// and UNCR of the sample's reads.
void AddDvdCounterReply(const uint8_t reply[52], uint32_t kind, float running[kDvdErrorChannels]);

// What the tick carries from one second to the next.
struct DvdPointState {
    float pending[kDvdErrorChannels] = {}; // a sample that ended a tick without its pair
    bool pendingHeld = false;
    uint32_t pointIndex = 0; // the next point, in 256-sector units from the disc's start
};

// The most points one tick makes: 255 samples and a held one, each point 16 times.
inline constexpr size_t kDvdTickPoints = (kDvdMaxBatch + 2) / 2 * (kDvdQuickScanCopies + 1);

// One tick's points per error channel (only the running kind's channels are filled).
struct DvdTickPoints {
    std::array<float, kDvdTickPoints> points[kDvdErrorChannels];
    size_t count = 0;
};

// Pairs the tick's n samples (after a held one) into points, the larger of two samples per
// channel; an odd last sample is held, unless `drain` (the worker has ended), when it makes a
// point alone. UNCR merges with the carried points of an earlier run of either kind
// (previousUncr, 5940 values, or null). QuickScan follows each point with 15 copies. The point
// index grows by every point made. Returns the points made.
size_t PairDvdSamples(const SampleRecord* batch, size_t n, uint32_t kind, bool quickScan,
                      bool drain, const float* previousUncr, DvdPointState* state,
                      DvdTickPoints* out);

// The statistics of a run so far.
struct DvdRunStatistics {
    float* channelSums; // 7
    float* results;     // 21 (DvdErrorRateItem)
    float uncrCarry;    // the UNCR item of the error runs before this one on the data
    bool uncrMerge;     // an error run came before: a Sum1 run keeps its largest UNCR sample
};

// Every sample counts once: for the kind's channels their sums and, but UNCR, their peaks.
// Then with divisor not 0 the averages sum / divisor; the totals are the sums; UNCR the
// larger of the carry and this run's value (its sum, or in a merged Sum1 run its largest
// sample). The grade item is untouched.
void AddDvdErrorBatch(const SampleRecord* batch, size_t n, uint32_t kind, uint32_t divisor,
                      DvdRunStatistics run);

// The divisor of the averages: samples measured (SampleCount - start / 256), under QuickScan
// the 256-sector stretches read.
uint32_t DvdAverageDivisor(bool quickScan, uint32_t measuredSectors, uint32_t sampleCount,
                           uint32_t firstSample);

} // namespace rvk::measure
