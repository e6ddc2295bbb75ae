#include "ErrorRateStatistics.h"

namespace rvk::measure {

uint32_t AverageDivisor(bool quickScan, uint32_t measuredSectors, uint32_t sampleCount,
                        uint32_t averageBase) {
    if (sampleCount == 0) return 0;
    // Under QuickScan one measured second stands for several of disc: count what was measured.
    if (quickScan) return measuredSectors / 75;
    return sampleCount - averageBase;
}

void AddErrorRateBatch(const SampleRecord* batch, size_t n, ErrorRateRunning running,
                       uint32_t divisor, float* results) {
    for (size_t i = 0; i < n; ++i) {
        const float* v = batch[i].Value;
        for (int c = 0; c < kErrorChannels; ++c) {
            if (v[c] > results[kPkBler + c]) results[kPkBler + c] = v[c];
            running.channelSums[c] += v[c];
            running.windowSums[c] += v[c];
        }
        *running.windowCount += 1;
        if (*running.windowCount % kSamplesPerWindow == 0) {
            for (int c = 0; c < kErrorChannels; ++c) {
                running.windowAverages[c] = static_cast<float>(running.windowSums[c] * 0.1);
                running.windowSums[c] = 0;
                // Every window that ends counts: a batch of more than ten samples (a fast read,
                // a late tick) ends several, and the peak may be any of them.
                if (running.windowAverages[c] > results[kTenBler + c])
                    results[kTenBler + c] = running.windowAverages[c];
            }
        }
    }
    for (int c = 0; c < kErrorChannels; ++c) {
        if (divisor != 0)
            results[kAveBler + c] = running.channelSums[c] / static_cast<float>(divisor);
        if (running.windowAverages[c] > results[kTenBler + c])
            results[kTenBler + c] = running.windowAverages[c];
    }
    results[kTotE22] = running.channelSums[kChannelE22];
    results[kTotE32] = running.channelSums[kChannelE32];
}

size_t GatherChannel(const SampleRecord* batch, size_t n, int channel, size_t copies, float* out) {
    for (size_t i = 0; i < n; ++i)
        for (size_t k = 0; k < copies; ++k)
            *out++ = batch[i].Value[channel];
    return n * copies;
}

} // namespace rvk::measure
