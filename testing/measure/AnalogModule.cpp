/*
 * Turns the raw words of the USB module into calibrated channel values and folds them into a
 * test's statistics and chart series. ModuleBytesToRead limits a read to whole records,
 * DecodeModuleRecord makes one ModuleValues from each, and AddModuleRecords adds a batch of those
 * to the arrays that AnalogRunning points to. The word count ties them together: it sets the
 * record length and decides whether FE and TE exist. No state is kept here between calls, so the
 * running count and the FirstValue flag must survive in the caller's storage from tick to tick.
 */
#include "AnalogModule.h"

#include <algorithm>
#include <cmath>

namespace rvk::measure {

namespace {

constexpr float kRefPerCount = 0.10869565f; // 1 / 9.2
constexpr float kDvdResFactor = 0.14f;
constexpr float kDvdQuickScanRef = 0.98814231f;
constexpr float kRecordableDvdBeta = 4;
constexpr uint8_t kLastReadOnlyDvdType = 16;
constexpr float kServoZero = 50;
constexpr float kCdTrackingZero = 60.7f;
// A tracking word this close to its zero reads as a difference of 5.
constexpr float kCdTrackingSmallest = 1, kCdTrackingFloor = 5;
// Versions are read as at most five characters ("1.10 "): half a hundredth decides.
constexpr float kSevenWordVersion = 1.1f, kVersionSlack = 0.005f;

uint16_t Le16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

// The quotient, or invalid when the divisor is 0.
void Ratio(ModuleValues& v, int channel, float dividend, uint16_t divisor, float factor) {
    if (divisor == 0) return;
    v.value[channel] = dividend / float(divisor) * factor;
    v.valid[channel] = true;
}

// The floor also keeps the base of the power positive, as a negative base with exponent 1.3 would
// give NaN. A word of 61 differs by 0.3, is taken as 5 and gives about 4.05; a word of 70 differs
// by 9.3 and gives about 9.1.
float CdTracking(uint16_t word) {
    float difference = float(word) - kCdTrackingZero;
    if (difference < kCdTrackingSmallest) difference = kCdTrackingFloor;
    return 0.5f * std::pow(difference, 1.3f);
}

bool IsServoChannel(int c) {
    return c == kModFe || c == kModTe;
}

int SampleChannel(int c) {
    return kFirstModuleSampleChannel + c;
}

} // namespace

int ModuleRecordWords(float moduleVersion) {
    // The slack absorbs float rounding around 1.1 without reaching the version below: 1.09 + 0.005
    // is 1.095 and still means 5 words.
    return moduleVersion + kVersionSlack >= kSevenWordVersion ? 7 : 5;
}

ModuleValues DecodeModuleRecord(const uint8_t* record, int words, bool dvd, bool quickScan,
                                uint8_t discType,
                                const ChannelCalibration calibration[kModuleChannels]) {
    // Zeroed because a 5-word record leaves the last two entries unfilled; the min below keeps a
    // larger word count from writing past the array.
    uint16_t w[7] = {};
    for (int i = 0; i < std::min(words, 7); ++i)
        w[i] = Le16(record + 2 * i);
    ModuleValues v;
    v.value[kModRef] = float(w[0]) * kRefPerCount;
    v.valid[kModRef] = true;
    Ratio(v, kModI11, float(w[1]), w[0], 1);
    if (dvd)
        Ratio(v, kModI3, float(w[3]), w[1], kDvdResFactor);
    else
        Ratio(v, kModI3, float(w[2]), w[0], 1);
    // The cast restores the sign that Le16 drops: 0xFFF6 is -10, and with w[1] at 200 the beta is
    // -5.
    Ratio(v, kModBeta, float(int16_t(w[4])), w[1], 100);
    if (words >= 7) {
        v.value[kModFe] = float(w[5]) - kServoZero;
        v.value[kModTe] = dvd ? float(w[6]) - kServoZero : CdTracking(w[6]);
        v.valid[kModFe] = v.valid[kModTe] = true;
    }
    for (int c = 0; c < kModuleChannels; ++c) {
        // A channel without a value stays 0 instead of taking the offset, which would look like a
        // reading.
        if (v.valid[c])
            v.value[c] = v.value[c] * calibration[c].gain + calibration[c].offset;
        else
            v.value[c] = 0;
    }
    if (dvd && quickScan) v.value[kModRef] *= kDvdQuickScanRef;
    if (dvd && discType > kLastReadOnlyDvdType && v.valid[kModBeta])
        v.value[kModBeta] += kRecordableDvdBeta;
    return v;
}

void AddModuleRecords(const ModuleValues* records, size_t n, AnalogRunning running,
                      AnalogTickOptions options, AnalogPoints* points) {
    float* sums = running.channelSums;
    float* results = running.analogResults;
    uint32_t& count = *running.moduleRecordCount;
    const bool servo = options.words >= 7 && !options.quickScan;
    for (size_t r = 0; r < n; ++r) {
        const ModuleValues& record = records[r];
        // Taken once per record so that REF to BETA see the same flag; it is cleared only after
        // the whole record is done.
        const bool first = *running.firstValue != 0;
        for (int c = kModRef; c <= kModBeta; ++c) {
            if (!record.valid[c]) continue;
            const float v = record.value[c];
            sums[SampleChannel(c)] += v;
            float& max = results[kAnalogMaxItem + c];
            float& min = results[kAnalogMinItem + c];
            // Beta can be negative, so its first value must replace the maximum outright: -5 would
            // never exceed a maximum resting at 0.
            if (v > max || (c == kModBeta && first)) max = v;
            if (v < min || first) min = v;
        }
        // The count still excludes this record, so on CD the first one let through is the
        // fourteenth, with count at 13.
        if (servo && (options.dvd || count >= kFirstCdServoRecord)) {
            for (int c = kModFe; c <= kModTe; ++c) {
                if (!record.valid[c]) continue;
                const float v = record.value[c];
                sums[SampleChannel(c)] += v;
                float& max = results[kAnalogMaxItem + c];
                float& min = results[kAnalogMinItem + c];
                if (v > max) max = v;
                if (v < min || count == kFirstCdServoRecord) min = v;
            }
        }
        count += 1;
        if (!options.switchJ) *running.firstValue = 0;
    }
    if (n == 0) return;

    const int channels = options.words >= 7 ? kModuleChannels : kModFe;
    const size_t copies = !options.quickScan ? 1
                          : options.dvd      ? kDvdQuickScanPoints
                                             : kCdQuickScanPoints;
    for (int c = kModRef; c < channels; ++c) {
        const bool cdServo = IsServoChannel(c) && !options.dvd;
        // Signed: a count that has not passed the settling records yet gives no average.
        const int64_t divisor = int64_t(count) - (cdServo ? int64_t(kFirstCdServoRecord) : 0);
        // After 20 CD records the servo sums cover at most the last 7, hence 20 - 13 as divisor.
        if (divisor > 0) results[kAnalogAveItem + c] = sums[SampleChannel(c)] / float(divisor);
        if (!points) continue;
        if (IsServoChannel(c) && options.quickScan) continue;
        std::vector<float>& series = points->points[c];
        for (size_t r = 0; r < n; ++r) {
            const bool valid = records[r].valid[c];
            if (IsServoChannel(c) && !valid) continue;
            series.insert(series.end(), IsServoChannel(c) ? 1 : copies,
                          valid ? records[r].value[c] : 0.0f);
        }
    }
}

uint32_t ModuleBytesToRead(uint32_t available, int words, uint32_t bufferSize) {
    // Guards the divisions below against a record length of 0.
    if (words <= 0) return 0;
    const uint32_t record = 2 * uint32_t(words);
    // With 300 bytes waiting, 14-byte records and a 256-byte buffer, 21 records are ready but 18
    // fit, so 252 bytes are read.
    return std::min(available / record, bufferSize / record) * record;
}

} // namespace rvk::measure
