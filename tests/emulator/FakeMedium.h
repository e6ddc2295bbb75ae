#pragma once
// A disc side for the measurement tests: profiles that differ at every position, so that a
// value read from the wrong place shows.
#include <atomic>
#include <cstdint>

#include "AnalyzerHooks.h"

namespace rvk::emulator::test {

class FakeMedium : public MediumView {
public:
    std::atomic<bool> ready{true};
    std::atomic<bool> dvd{false};
    std::atomic<int32_t> leadOut{360000};
    std::atomic<int> layers{1};
    std::atomic<double> speed{1000};
    std::atomic<int> trayToggles{0};
    // Blank-scan values: tracking and focus error = base + sector / 4500.
    std::atomic<double> trackingBase{20};
    std::atomic<double> focusBase{40};

    bool DiscReady() const override { return ready; }
    bool IsDvd() const override { return dvd; }
    bool IsBlank() const override { return true; }
    int32_t LeadOutLba() const override { return leadOut; }
    int Layers() const override { return layers; }

    // Second s of the disc: E11 = s + 1, E21 = 2s, E31 = 3, E12 = 0x0100 + s, E22 = 0xFFFF,
    // E32 = s % 7.
    ErrorCounts ErrorsAt(int32_t lba) const override {
        uint16_t s = uint16_t(lba / 75);
        return {uint16_t(s + 1), uint16_t(2 * s), 3, uint16_t(0x0100 + s), 0xFFFF, uint16_t(s % 7)};
    }
    // ECC block b: PI bytes 10 + b, PI failures b % 3, PO bytes 100 * b, PO failures b % 2,
    // uncorrectable b % 4.
    ParityCounts ParityAt(int32_t lba) const override {
        uint32_t b = uint32_t(lba / 16);
        return {10 + b, b % 3, 100 * b, b % 2, uint16_t(b % 4)};
    }
    AnalogSample AnalogAt(int32_t lba) const override {
        AnalogSample a;
        a.beta = lba < 1000 ? 5.0 : -3.0;
        a.jitter = 8.0;
        a.trackingError = trackingBase + lba / 4500;
        a.focusError = focusBase + lba / 4500;
        return a;
    }
    double SectorsPerSecond() const override { return speed; }
    void ToggleTray() override { ++trayToggles; }
};

} // namespace rvk::emulator::test
