/*
 * Turns the analyzer drive's counter replies into sample values, pairs samples into graph points
 * and sums them into a run's results. The read worker folds each reply into its current sample
 * with AddDvdCounterReply; whole batches then go through PairDvdSamples and AddDvdErrorBatch. The
 * mask from DvdKindChannels keeps both to the channels the kind fills. Nothing is stored here:
 * state between calls lives in the caller's DvdPointState and arrays.
 */
#include "DvdParity.h"

#include <algorithm>

namespace rvk::measure {
namespace {

// Each byte is widened before its shift, since a high first byte shifted by 24 as a signed int
// would overflow.
uint32_t Be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint32_t Be16(const uint8_t* p) {
    return uint32_t(p[0]) << 8 | p[1];
}

void KeepLarger(float* value, uint32_t read) {
    *value = std::max(*value, float(read));
}

} // namespace

uint32_t DvdKindChannels(uint32_t kind) {
    if (kind == kRunSum8) return 1u << 1 | 1u << 4 | 1u << kDvdUncrChannel;
    if (kind == kRunSum1) return 1u << 0 | 1u << 2 | 1u << 3 | 1u << 5 | 1u << kDvdUncrChannel;
    return 0;
}

void AddDvdCounterReply(const uint8_t reply[52], uint32_t kind, float running[kDvdErrorChannels]) {
    // The meaning of offsets 36 and 40 depends on the kind: they feed channels 1 and 4 under Sum8,
    // but 2 and 5 under Sum1. An all-zero reply changes nothing in either branch.
    if (kind == kRunSum8) {
        running[1] += float(Be32(reply + 36));
        running[4] += float(Be32(reply + 40));
        running[kDvdUncrChannel] += float(Be16(reply + 18));
    } else if (kind == kRunSum1) {
        KeepLarger(&running[0], Be32(reply + 20));
        KeepLarger(&running[3], Be32(reply + 24));
        KeepLarger(&running[2], Be32(reply + 36));
        KeepLarger(&running[5], Be32(reply + 40));
        KeepLarger(&running[kDvdUncrChannel], Be16(reply + 18));
    }
}

size_t PairDvdSamples(const SampleRecord* batch, size_t n, uint32_t kind, bool quickScan,
                      bool drain, const float* previousUncr, DvdPointState* state,
                      DvdTickPoints* out) {
    const uint32_t channels = DvdKindChannels(kind);
    const size_t copies = quickScan ? kDvdQuickScanCopies + 1 : 1;
    out->count = 0;
    size_t made = 0;
    auto emit = [&](const float* a, const float* b) {
        for (int c = 0; c < kDvdErrorChannels; ++c) {
            if (!(channels >> c & 1)) continue;
            float v = b ? std::max(a[c], b[c]) : a[c];
            // Past the 5940 carried values a point keeps its own UNCR, so the carried array is
            // never read beyond its end.
            if (c == kDvdUncrChannel && previousUncr && state->pointIndex < kDvdSeriesPoints)
                v = std::max(v, previousUncr[state->pointIndex]);
            std::fill_n(out->points[c].begin() + long(out->count), copies, v);
        }
        out->count += copies;
        state->pointIndex += uint32_t(copies);
        ++made;
    };
    // With a held sample and n = 4, the held one pairs with batch[0], batch[1] with batch[2], and
    // batch[3] is held: two points.
    size_t i = 0;
    if (state->pendingHeld && n > 0) {
        emit(state->pending, batch[0].Value);
        state->pendingHeld = false;
        i = 1;
    }
    for (; i + 1 < n; i += 2)
        emit(batch[i].Value, batch[i + 1].Value);
    if (i < n) {
        std::copy_n(batch[i].Value, kDvdErrorChannels, state->pending);
        state->pendingHeld = true;
    }
    if (drain && state->pendingHeld) {
        emit(state->pending, nullptr);
        state->pendingHeld = false;
    }
    return made;
}

void AddDvdErrorBatch(const SampleRecord* batch, size_t n, uint32_t kind, uint32_t divisor,
                      DvdRunStatistics run) {
    const uint32_t channels = DvdKindChannels(kind);
    const bool uncrPeak = run.uncrMerge && kind == kRunSum1;
    for (size_t i = 0; i < n; ++i) {
        const float* v = batch[i].Value;
        for (int c = 0; c < kDvdUncrChannel; ++c) {
            if (!(channels >> c & 1)) continue;
            run.channelSums[c] += v[c];
            run.results[kDvdPeak + c] = std::max(run.results[kDvdPeak + c], v[c]);
        }
        float& uncr = run.channelSums[kDvdUncrChannel];
        uncr = uncrPeak ? std::max(uncr, v[kDvdUncrChannel]) : uncr + v[kDvdUncrChannel];
    }
    for (int c = 0; c < kDvdUncrChannel; ++c) {
        if (!(channels >> c & 1)) continue;
        // A zero divisor leaves the earlier averages standing.
        if (divisor != 0) run.results[kDvdAve + c] = run.channelSums[c] / float(divisor);
        run.results[kDvdTotal + c] = run.channelSums[c];
    }
    // The carry is compared here and never added to the sum, so repeated batches cannot count it
    // twice.
    run.results[kDvdUncr] = std::max(run.uncrCarry, run.channelSums[kDvdUncrChannel]);
}

uint32_t DvdAverageDivisor(bool quickScan, uint32_t measuredSectors, uint32_t sampleCount,
                           uint32_t firstSample) {
    if (quickScan) return measuredSectors / kDvdPointSectors;
    // The test keeps the unsigned subtraction from wrapping when firstSample is the larger.
    return sampleCount > firstSample ? sampleCount - firstSample : 0;
}

} // namespace rvk::measure
