#pragma once
// The USB analog module's records during an analog test: their decoding into the derived,
// calibrated channels, the statistics and chart points the per-second tick keeps from them,
// and how much of the module's receive queue one tick reads. Plain functions over the
// document's own arrays, so the CD and the DVD document share them.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace rvk::measure {

// The module's derived channels, in this order.
enum ModuleChannel : int {
    kModRef = 0,
    kModI11,
    kModI3,
    kModBeta,
    kModFe,
    kModTe,
    kModuleChannels
};

// The sample channel (REF 7 .. TE 12) of a module channel.
inline constexpr int kFirstModuleSampleChannel = 7;
// AnalogResults items: Min of channel c at c, Ave at 7 + c, Max at 14 + c.
inline constexpr int kAnalogMinItem = 0, kAnalogAveItem = 7, kAnalogMaxItem = 14;
// CD records before this one carry no usable FE and TE: the servo is still settling.
inline constexpr uint32_t kFirstCdServoRecord = 13;
// Under QuickScan one record stands for this many points (CD: one second and four skipped;
// DVD: one sample and the fifteen skipped).
inline constexpr size_t kCdQuickScanPoints = 5, kDvdQuickScanPoints = 16;
// The module's receive buffer of one tick.
inline constexpr uint32_t kModuleReceiveBufferSize = 256;
// The one-byte requests of a test.
inline constexpr uint8_t kModuleReset = 'I', kModuleSample = 'S', kModuleSend = 'G';

struct ChannelCalibration {
    float gain = 1, offset = 0;
};

// 7 words from version 1.1 on (the version as read from the module, such as 1.1f or 1.05f),
// else 5.
int ModuleRecordWords(float moduleVersion);

struct ModuleValues {
    float value[kModuleChannels] = {};
    // False: the record does not carry it (5 words: FE, TE) or a word it divides by was 0.
    bool valid[kModuleChannels] = {};
};

// One record of `words` little-endian 16-bit words (w4 signed): REF = w0 x 0.10869565,
// I11 = w1 / w0, CD I3 = w2 / w0, DVD RES = w3 / w1 x 0.14, BETA = w4 / w1 x 100,
// FE = w5 - 50, TE: CD 0.5 x (w6 - 60.7)^1.3 with a difference below 1 taken as 5, DVD
// w6 - 50; each then x gain + offset of its channel. DVD: REF x 0.98814231 under QuickScan,
// BETA + 4 for a recordable disc (discType above 16), both after calibration.
ModuleValues DecodeModuleRecord(const uint8_t* record, int words, bool dvd, bool quickScan,
                                uint8_t discType,
                                const ChannelCalibration calibration[kModuleChannels]);

// The running statistics the document keeps, by reference.
struct AnalogRunning {
    float* channelSums;          // 14, by sample channel (REF 7 .. TE 12)
    float* analogResults;        // 21, AnalogItem order
    uint32_t* moduleRecordCount; // the records of the test so far
    uint32_t* firstValue;        // set: the minima (and the beta maximum) take the next value
};

struct AnalogTickOptions {
    int words = 7;
    bool dvd = false;
    bool quickScan = false;
    bool switchJ = false; // the minima and the beta maximum follow every record
};

// The chart points the records give each module channel's series.
struct AnalogPoints {
    std::vector<float> points[kModuleChannels];
};

// The records of one tick in order. REF, I11, I3: sums, Max when greater, Min when smaller or
// FirstValue set; BETA also Max when FirstValue is set. FE and TE with 7 words and QuickScan
// off, on DVD always, on CD once ModuleRecordCount is above 12: sums, Max when greater, Min
// when smaller or at record 13. A channel a record does not carry is skipped; the record
// still counts: ModuleRecordCount += 1, and FirstValue = 0 unless switchJ. Then, when n is
// not 0, the averages (CD FE and TE over ModuleRecordCount - 13, only when above 0) and the
// points: each record's value (0 for one it could not derive, so that the series stay in
// step), under QuickScan REF, I11, I3 and BETA 5 (DVD 16) points a record and FE and TE none;
// FE and TE only for 7-word records. points may be null.
void AddModuleRecords(const ModuleValues* records, size_t n, AnalogRunning running,
                      AnalogTickOptions options, AnalogPoints* points);

// Of `available` bytes waiting in the module's queue, how many to read into a buffer of
// `bufferSize` bytes: whole records only, at most as many as fit; the rest stays queued for
// the next tick, so a record is never split.
uint32_t ModuleBytesToRead(uint32_t available, int words, uint32_t bufferSize);

} // namespace rvk::measure
