#pragma once
// The program's reading of the analog module's records (unit gains, zero offsets), written
// out on its own, and how close it must come to the disc's analog values.
#include "AnalyzerHooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace rvk::emulator::test {

using Words = std::vector<uint16_t>;

// Records of w little-endian words.
inline std::vector<Words> RecordsOf(const std::vector<uint8_t>& bytes, size_t w) {
    std::vector<Words> records;
    for (size_t at = 0; at + 2 * w <= bytes.size(); at += 2 * w) {
        Words r;
        for (size_t i = 0; i < w; ++i)
            r.push_back(uint16_t(bytes[at + 2 * i] | bytes[at + 2 * i + 1] << 8));
        records.push_back(r);
    }
    return records;
}

struct Decoded {
    double ref, i11, i3, res, beta, fe, te;
};

// Five words carry no FE and TE: those stay 0.
inline Decoded Decode(const Words& w, bool dvd) {
    Decoded d{};
    d.ref = w[0] * 0.10869565;
    d.i11 = double(w[1]) / w[0];
    d.i3 = double(w[2]) / w[0];
    d.res = double(w[3]) / w[1] * 0.14;
    d.beta = double(int16_t(w[4])) / w[1] * 100;
    if (w.size() < 7) return d;
    d.fe = double(w[5]) - 50;
    double difference = w[6] - 60.7;
    d.te = dvd ? double(w[6]) - 50 : 0.5 * std::pow(difference < 1 ? 5 : difference, 1.3);
    return d;
}

// The rounding the emulator's README gives for each channel; FE and TE with seven words.
inline void ExpectDecodesTo(const Words& w, const AnalogSample& a, bool dvd) {
    ASSERT_TRUE(w.size() == 7 || w.size() == 5) << w.size();
    ASSERT_GT(w[0], 0);
    ASSERT_GT(w[1], 0);
    Decoded d = Decode(w, dvd);
    EXPECT_NEAR(d.ref, a.reflectivity, 0.5 / 9.2);
    EXPECT_NEAR(d.i11, a.i11, 0.5 / w[0]);
    EXPECT_NEAR(d.i3, a.i3, 0.5 / w[0]);
    EXPECT_NEAR(d.res, a.i3, 0.07 / w[1]);
    EXPECT_NEAR(d.beta, a.beta, 50.0 / w[1]);
    if (w.size() < 7) return;
    EXPECT_NEAR(d.fe, a.focusError, 0.5);
    if (dvd) {
        EXPECT_NEAR(d.te, a.trackingError, 0.5);
    } else {
        // Within half a word before the power; never below the least difference, 1.3.
        auto difference = [](double te) { return std::pow(std::max(te, 0.0) / 0.5, 1 / 1.3); };
        EXPECT_NEAR(difference(d.te), std::max(difference(a.trackingError), 1.3), 0.5);
    }
}

} // namespace rvk::emulator::test
