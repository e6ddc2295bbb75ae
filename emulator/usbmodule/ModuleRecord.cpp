#include "ModuleRecord.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace rvk::emulator {
namespace {

// The program's scales: REF = w0 / 9.2, RES = w3 / w1 x 0.14, FE = w5 - 50, DVD TE = w6 - 50,
// CD TE = 0.5 x (w6 - 60.7)^1.3, a difference below 1 taken as 5.
constexpr double kWordsPerReflectivity = 9.2;
constexpr double kResolutionScale = 0.14;
constexpr double kErrorZero = 50;
constexpr double kCdTrackingZero = 60.7;
constexpr double kCdTrackingScale = 0.5;
constexpr double kCdTrackingPower = 1.3;
// 61 and below read back as a difference of 5 whatever the tracking: 62 is the least.
constexpr double kCdTrackingLeast = 62;

uint16_t Word(double value, double least = 0) {
    return uint16_t(std::clamp(std::round(value), least, 65535.0));
}

uint16_t SignedWord(double value) {
    return uint16_t(int16_t(std::clamp(std::round(value), -32768.0, 32767.0)));
}

} // namespace

RecordWords WordsOf(const ModuleSample& sample) {
    RecordWords w{};
    if (!sample.analog) return w;
    const AnalogSample& a = *sample.analog;
    // The program divides by w0 and w1: a disc that reflects never gives 0 there.
    const double least = a.reflectivity > 0 ? 1 : 0;
    w[0] = Word(a.reflectivity * kWordsPerReflectivity, least);
    w[1] = Word(a.i11 * w[0], least);
    w[2] = Word(a.i3 * w[0]);
    // The profile's I3 serves both the CD I3 (w2 / w0) and the DVD resolution (w3 / w1).
    w[3] = Word(a.i3 / kResolutionScale * w[1]);
    w[4] = SignedWord(a.beta / 100 * w[1]);
    w[5] = Word(a.focusError + kErrorZero);
    if (sample.dvd) {
        w[6] = Word(a.trackingError + kErrorZero);
    } else {
        double difference =
            std::pow(std::max(a.trackingError, 0.0) / kCdTrackingScale, 1 / kCdTrackingPower);
        w[6] = Word(kCdTrackingZero + difference, kCdTrackingLeast);
    }
    return w;
}

size_t WordsPerRecord(const std::string& version) {
    // Compared as the decimal number it is: the whole part, then the tenths.
    unsigned whole = 0, tenths = 0;
    size_t i = 0;
    for (; i < version.size() && std::isdigit(static_cast<unsigned char>(version[i])); ++i)
        whole = whole * 10 + unsigned(version[i] - '0');
    if (i + 1 < version.size() && version[i] == '.' &&
        std::isdigit(static_cast<unsigned char>(version[i + 1])))
        tenths = unsigned(version[i + 1] - '0');
    return whole > 1 || (whole == 1 && tenths >= 1) ? 7 : 5;
}

} // namespace rvk::emulator
