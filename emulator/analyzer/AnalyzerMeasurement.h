#pragma once
// The measurement side of an emulated analyzer drive: the vendor measurement commands
// (0xEA measure modes and counters, 0xF3 blank scan, 0xF5 scan results) and the serial
// error-count link. The disc side hands it its MediumView and calls it as AnalyzerHooks.h
// says; the link is published by Start().
//
//   AnalyzerMeasurement measurement(medium, {folder, 1});
//   measurement.Start(&why);          // <folder>/COM1
//   drive.SetMeasurementSide(&measurement);
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "AnalyzerHooks.h"
#include "AnalyzerLinkSettings.h"
#include "AnalyzerSerialLink.h"
#include "BlankScan.h"
#include "ParityCounter.h"

namespace rvk::emulator {

class AnalyzerMeasurement : public MeasurementSide {
public:
    static constexpr size_t kAnalogReplyLength = 16;
    static constexpr int32_t kEccBlock = 16;

    AnalyzerMeasurement(MediumView& medium, AnalyzerLinkSettings settings, ProgramClock clock = {});
    ~AnalyzerMeasurement() override;

    // The serial link (see AnalyzerSerialLink).
    bool Start(std::string* error = nullptr);
    void Stop();
    AnalyzerSerialLink& Link() { return m_link; }

    // Faults of the serial link.
    void SetSerialSilent(bool silent) { m_link.SetSilent(silent); }
    void GarbleSerialRecords(uint32_t count, RecordGarble kind) {
        m_link.GarbleNextRecords(count, kind);
    }

    void OnSectorsRead(int32_t lba, uint32_t count) override;
    bool ExecuteVendor(const ScsiCommand& command, ScsiResponse& response) override;
    void OnMediumChanged() override;
    std::optional<AnalogSample> AnalogAtHead() override;

private:
    uint64_t Now() const;
    void MeasureMode(const ScsiCommand& command, ScsiResponse& response);
    void ReadCounters(const ScsiCommand& command, ScsiResponse& response);
    void BlankScanCommand(const ScsiCommand& command, ScsiResponse& response);
    void ScanResults(const ScsiCommand& command, ScsiResponse& response);

    MediumView& m_medium;
    ProgramClock m_clock;
    AnalyzerSerialLink m_link;

    std::mutex m_mutex;
    ParityCounter m_parity;
    bool m_analogOn = false;
    int32_t m_headLba = 0;
    // Where the last valid analog read-out was taken: the drive holds its jitter there.
    std::optional<int32_t> m_analogReadOutLba;
    int32_t m_lastEccBlock = -1; // the block last counted, so a block split over reads counts once
    BlankScan m_scan;
};

} // namespace rvk::emulator
