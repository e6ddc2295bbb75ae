#pragma once
// The analyzer drive: a CD drive with the vendor audio and sub-code read (0xD8) whose
// measurement commands (0xEA, 0xF3, 0xF5) go to its measurement side, which it tells about
// every read and every change of disc or tray.
#include "AnalyzerHooks.h"
#include "CdDrive.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace rvk::emulator {

class AnalyzerDrive : public CdDrive, public MediumView {
public:
    explicit AnalyzerDrive(DriveIdentity identity);

    // Null: the vendor measurement commands are refused with ILLEGAL REQUEST. The side must
    // outlive the drive or be reset to null first.
    void SetMeasurementSide(MeasurementSide* side);
    // Hands the drive a measurement side it owns and uses from now on.
    void OwnMeasurementSide(std::unique_ptr<MeasurementSide> side);
    ~AnalyzerDrive() override;

    // The measurement side's signals where the drive last read; none without a side.
    std::optional<AnalogSample> AnalogAtHead();
    // The measurement side in use (null: none).
    MeasurementSide* Measurement() const { return m_measurement; }

    // Called with the tray's new state after each ToggleTray (the serial link's tray byte);
    // empty: nobody. Setting it waits for a call under way, so the old watcher is free to go.
    void SetTrayWatcher(std::function<void(bool open)> watcher);

    // MediumView
    bool DiscReady() const override;
    bool IsDvd() const override;
    bool IsBlank() const override;
    int32_t LeadOutLba() const override;
    int Layers() const override;
    ErrorCounts ErrorsAt(int32_t lba) const override;
    ParityCounts ParityAt(int32_t lba) const override;
    AnalogSample AnalogAt(int32_t lba) const override;
    double SectorsPerSecond() const override { return CdDrive::SectorsPerSecond(); }
    void ToggleTray() override;

    const CommandTable& Commands() const override;

protected:
    bool ExecuteModel(const ScsiCommand& command, ScsiResponse& response) override;
    void AfterRead(int32_t lba, uint32_t count) override;
    void MediumChanged() override;

private:
    std::atomic<MeasurementSide*> m_measurement{nullptr};
    std::unique_ptr<MeasurementSide> m_ownedMeasurement;
    std::mutex m_watcherLock;
    std::function<void(bool)> m_trayWatcher;
};

} // namespace rvk::emulator
